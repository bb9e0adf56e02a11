// A listing's changed entries: a file that the site keeps under its name with another size,
// date or link target, and the lines the log lists for a directory.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "comparer/reading/directory_table.h"
#include "comparer/reading/listing_classifier.h"

namespace korven {

// Whether a matched pair of entries is a changed one: neither a directory, and their sizes (a
// device's numbers, blanks aside), their dates or their link targets differ. Two dates differ in
// their months or days, or in their years where both give one, or in their hours and minutes
// where both give a time: ls writes the year for an older file and the time for a recent one.
bool isChangedEntry(const ListingEntry& older, const ListingEntry& newer);

// The changed entries' lines of the directory being matched, as written to the new index without
// "**NEW** "; the storage is kept from directory to directory.
class ChangedEntries {
 public:
  void clear() {
    lines_.clear();
    text_.clear();
  }
  // The line made of these parts one after the other.
  void add(std::string_view first, std::string_view second, std::string_view third);
  const std::vector<std::string_view>& lines() const { return lines_; }

 private:
  std::vector<std::string_view> lines_;
  TextArena text_;
};

}  // namespace korven
