/*
 * Decides field by field whether two matched entries differ, and joins the parts of a log line
 * into one piece of arena text that the kept view points into.
 */
#include "comparer/merging/changed_entries.h"

#include <cstring>

#include "comparer/reading/markup.h"

namespace korven {

namespace {

// Sizes compare without the blanks that ls puts between a device's numbers ("1,   3", "1,3").
bool sameSize(std::string_view a, std::string_view b) {
  if (a == b) return true;
  size_t i = 0;
  size_t j = 0;
  for (;;) {
    while (i < a.size() && isTokenDelimiter(a[i])) ++i;
    while (j < b.size() && isTokenDelimiter(b[j])) ++j;
    // Blanks are skipped before this test, so trailing ones do not count: "1,3 " equals "1,3",
    // while "1,3" and "1,35" differ because only one has ended.
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i++] != b[j++]) return false;
  }
}

bool sameDate(const ListingDate& a, const ListingDate& b) {
  if (a.month != b.month || a.day != b.day) return false;
  // A negative year or minutes means that none is given, which agrees with any value.
  if (a.year >= 0 && b.year >= 0 && a.year != b.year) return false;
  return a.minutes < 0 || b.minutes < 0 || a.minutes == b.minutes;
}

}  // namespace

bool isChangedEntry(const ListingEntry& older, const ListingEntry& newer) {
  if (older.type == 'd' || newer.type == 'd') return false;
  return !sameSize(older.size, newer.size) || !sameDate(older.date, newer.date) ||
         older.target != newer.target;
}

void ChangedEntries::add(std::string_view first, std::string_view second, std::string_view third) {
  size_t length = first.size() + second.size() + third.size();
  char* at = text_.room(length);
  char* to = at;
  for (std::string_view part : {first, second, third}) {
    // An empty part may hold a null pointer, which memcpy must not get even for no bytes.
    if (!part.empty()) std::memcpy(to, part.data(), part.size());
    to += part.size();
  }
  lines_.emplace_back(at, length);
}

}  // namespace korven
