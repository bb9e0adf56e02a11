#include "comparer/reading/listing_classifier.h"

#include <cstdint>
#include <cstring>

#include "comparer/files/wide_scan.h"
#include "comparer/reading/tokens.h"

namespace korven {

namespace {

constexpr size_t kModeLength = 10;
constexpr std::string_view kLinkArrow = " -> ";

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The characters of a set, looked up by byte: every line of a listing is tested with them.
struct ByteSet {
  bool has[256] = {};
  constexpr explicit ByteSet(const char* set) {
    for (; *set != '\0'; ++set) has[static_cast<unsigned char>(*set)] = true;
  }
  bool operator()(char c) const { return has[static_cast<unsigned char>(c)]; }
};

constexpr ByteSet isType("-bcdlpsDCMnPw?");
constexpr ByteSet isPermission("-rwxsStTlL?");

bool isModeSuffix(char c) {
  return c == '+' || c == '.' || c == '@';
}

// The tokens of a line, many bytes at a time: a listing's fields stand in columns of blanks,
// nearly always within the line's first 64 bytes, whose delimiters one mask holds.
class Fields {
 public:
  explicit Fields(std::string_view line)
      : text_(line.data()),
        end_(line.data() + line.size()),
        mask_(delimiterMask(line.data(), line.size())) {}

  const char* end() const { return end_; }
  // The first token from at on.
  Token at(const char* from) const {
    auto place = static_cast<size_t>(from - text_);
    if (place < kWindow) {
      uint64_t starts = ~mask_ & (~uint64_t{0} << place);
      if (starts != 0) {
        auto start = static_cast<size_t>(__builtin_ctzll(starts));
        uint64_t stops = mask_ & (~uint64_t{0} << start);
        if (stops != 0) return {text_ + start, __builtin_ctzll(stops) - start};
        return bounded(findFirstToken(text_ + start, end_));
      }
      // Past a shorter line the mask holds blanks; a longer one goes on after the window.
      if (static_cast<size_t>(end_ - text_) <= kWindow) return {end_, 0};
      from = text_ + kWindow;
    }
    return bounded(findFirstToken(from, end_));
  }
  Token after(const Token& token) const { return at(token.text + token.length); }

 private:
  static constexpr size_t kWindow = 64;
  static Token bounded(TokenBounds bounds) {
    return {bounds.begin, static_cast<size_t>(bounds.end - bounds.begin)};
  }

  const char* text_;
  const char* end_;
  uint64_t mask_;
};

std::string_view textOf(const Token& token) {
  return {token.text, token.length};
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// The value of exactly count digits at text, or -1.
int digits(std::string_view text, size_t count) {
  if (text.size() < count) return -1;
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!isDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

constexpr uint32_t packed(char a, char b, char c) {
  return static_cast<uint32_t>(static_cast<unsigned char>(a)) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8 | static_cast<unsigned char>(c);
}

// 1 to 12 for a month's name in any case, else 0.
int monthOf(std::string_view text) {
  static constexpr uint32_t kMonths[] = {
      packed('J', 'A', 'N'), packed('F', 'E', 'B'), packed('M', 'A', 'R'), packed('A', 'P', 'R'),
      packed('M', 'A', 'Y'), packed('J', 'U', 'N'), packed('J', 'U', 'L'), packed('A', 'U', 'G'),
      packed('S', 'E', 'P'), packed('O', 'C', 'T'), packed('N', 'O', 'V'), packed('D', 'E', 'C')};
  if (text.size() != 3) return 0;
  uint32_t name = packed(toUpperAscii(text[0]), toUpperAscii(text[1]), toUpperAscii(text[2]));
  for (int month = 0; month < 12; ++month) {
    if (kMonths[month] == name) return month + 1;
  }
  return 0;
}

int dayOf(std::string_view text) {
  if (text.empty() || text.size() > 2 || !allDigits(text)) return 0;
  int day = text.size() == 1 ? text[0] - '0' : digits(text, 2);
  return day >= 1 && day <= 31 ? day : 0;
}

int yearOf(std::string_view text) {
  return text.size() == 4 ? digits(text, 4) : -1;
}

// "HH:MM", or with seconds "HH:MM:SS" and, when fraction allows it, ".123456789" after them:
// hours * 60 + minutes, or -1.
int timeOf(std::string_view text, bool seconds, bool fraction) {
  size_t length = seconds ? 8 : 5;
  if (text.size() < length || text[2] != ':' || (seconds && text[5] != ':')) return -1;
  int hours = digits(text, 2);
  int minutes = digits(text.substr(3), 2);
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return -1;
  if (seconds) {
    int second = digits(text.substr(6), 2);
    if (second < 0 || second > 60) return -1;  // 60: a leap second
  }
  if (text.size() != length) {
    std::string_view rest = text.substr(length);
    if (!fraction || rest.size() < 2 || rest.size() > 10 || rest[0] != '.' ||
        !allDigits(rest.substr(1))) {
      return -1;
    }
  }
  return hours * 60 + minutes;
}

bool isZone(std::string_view text) {
  return text.size() == 5 && (text[0] == '+' || text[0] == '-') && digits(text.substr(1), 4) >= 0;
}

// "MM-DD" at text: month and day, or false.
bool readMonthDay(std::string_view text, ListingDate& date) {
  if (text.size() != 5 || text[2] != '-') return false;
  int month = digits(text, 2);
  int day = digits(text.substr(3), 2);
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  date.month = month;
  date.day = day;
  return true;
}

// A date that begins at field, in one of the four forms ls writes; last becomes its last field.
bool readDate(const Token& field, const Fields& fields, ListingDate& date, Token& last) {
  date = ListingDate{};
  std::string_view text = textOf(field);
  if (int month = monthOf(text)) {
    // ls's default ("Nov 12  1997", "Jul 12 04:44") or -T ("Jul 12 04:44:09 2000").
    Token day = fields.after(field);
    date.month = month;
    date.day = dayOf(textOf(day));
    if (date.day == 0) return false;
    Token third = fields.after(day);
    if ((date.minutes = timeOf(textOf(third), false, false)) >= 0 ||
        (date.year = yearOf(textOf(third))) >= 0) {
      last = third;
      return true;
    }
    Token year = fields.after(third);
    date.minutes = timeOf(textOf(third), true, false);
    date.year = yearOf(textOf(year));
    last = year;
    return date.minutes >= 0 && date.year >= 0;
  }
  if (text.size() == 10 && text[4] == '-') {
    // ISO: "2000-07-12", then a time when one follows, then a zone when one follows that.
    date.year = yearOf(text.substr(0, 4));
    if (date.year < 0 || !readMonthDay(text.substr(5), date)) return false;
    last = field;
    Token time = fields.after(field);
    std::string_view timeText = textOf(time);
    date.minutes =
        timeText.size() == 5 ? timeOf(timeText, false, false) : timeOf(timeText, true, true);
    if (date.minutes < 0) return true;
    last = time;
    Token zone = fields.after(time);
    if (isZone(textOf(zone))) last = zone;
    return true;
  }
  // --time-style=iso for a recent file: "07-12 04:44".
  if (!readMonthDay(text, date)) return false;
  Token time = fields.after(field);
  date.minutes = timeOf(textOf(time), false, false);
  last = time;
  return date.minutes >= 0;
}

bool endsInDigit(const Token& token) {
  return token.length != 0 && isDigit(token.text[token.length - 1]);
}

bool endsInComma(const Token& token) {
  return token.length != 0 && token.text[token.length - 1] == ',';
}

// The marks and the mode of a first token: the marks, then ten mode characters, then at most
// one of "+.@". No permission character is one of those three, so a token that ends in one of
// them has it as its suffix.
bool readMode(const Token& first, const ListingMarks& marks, ListingEntry& entry) {
  size_t modeEnd = first.length;
  if (modeEnd != 0 && isModeSuffix(first.text[modeEnd - 1])) --modeEnd;
  if (modeEnd < kModeLength) return false;
  size_t markCount = modeEnd - kModeLength;
  for (size_t i = 0; i < markCount; ++i) {
    if (!marks.has(first.text[i])) return false;
  }
  const char* mode = first.text + markCount;
  if (!isType(mode[0])) return false;
  for (size_t i = 1; i < kModeLength; ++i) {
    if (!isPermission(mode[i])) return false;
  }
  entry.marks = {first.text, markCount};
  entry.type = mode[0];
  return true;
}

}  // namespace

ListingMarks::ListingMarks(const char* set) {
  for (; *set != '\0'; ++set) {
    char c = *set;
    isMark[static_cast<unsigned char>(c)] = true;
    if (c >= 'a' && c <= 'z') isMark[static_cast<unsigned char>(c - 32)] = true;
    if (c >= 'A' && c <= 'Z') isMark[static_cast<unsigned char>(c + 32)] = true;
  }
}

bool readListingEntry(std::string_view text, const ListingMarks& marks, ListingEntry& entry) {
  entry = ListingEntry{};
  const char* end = text.data() + text.size();
  Fields fields(text);
  Token first = fields.at(text.data());
  if (!first || !readMode(first, marks, entry)) return false;
  Token links = fields.after(first);
  if (!allDigits(textOf(links))) return false;
  // The date is the first field from the fourth on that begins one and follows a field that
  // ends in a digit: the size, or a device's numbers.
  Token owner = fields.after(links);
  Token beforeSize = owner;
  Token size = fields.after(owner);
  if (!size) return false;
  Token last;
  Token field = fields.after(size);
  for (; field; beforeSize = size, size = field, field = fields.after(field)) {
    if (endsInDigit(size) && readDate(field, fields, entry.date, last)) break;
  }
  if (!field) return false;
  const char* sizeStart = size.text;
  // "1," then "3": the major number stands in a field of its own, after the owner at least.
  if ((entry.type == 'b' || entry.type == 'c') && beforeSize.text != owner.text &&
      endsInComma(beforeSize)) {
    sizeStart = beforeSize.text;
  }
  entry.size = {sizeStart, static_cast<size_t>(size.text + size.length - sizeStart)};
  // ls writes one blank after the date; the name is the rest of the line.
  const char* nameStart = last.text + last.length + 1;
  if (nameStart >= end) return false;
  std::string_view name(nameStart, static_cast<size_t>(end - nameStart));
  if (entry.type == 'l') {
    if (size_t arrow = name.find(kLinkArrow); arrow != std::string_view::npos) {
      entry.target = name.substr(arrow + kLinkArrow.size());
      name = name.substr(0, arrow);
    }
  }
  if (name.empty()) return false;
  entry.name = name;
  return true;
}

LineKind classifyListingLine(std::string_view line, const ListingMarks& marks,
                             ListingEntry& entry) {
  entry = ListingEntry{};
  if (LineKind directive = matchCommentDirective(line); directive != Blank) return directive;
  if (!line.empty() && line[0] == '*') {
    constexpr size_t kNewDirectoryLength = sizeof kNewDirectoryMarker - 1;
    if (line.size() >= kNewDirectoryLength &&
        equalsIgnoringCase(line.data(), kNewDirectoryMarker, kNewDirectoryLength)) {
      return NewDirectoryMarker;
    }
    // A new file's line, from an earlier run: the rest is an entry or names no file.
    constexpr size_t kNewFileLength = sizeof kNewFileMarker - 1;
    if (line.size() >= kNewFileLength &&
        equalsIgnoringCase(line.data(), kNewFileMarker, kNewFileLength)) {
      return readListingEntry(line.substr(kNewFileLength), marks, entry) ? FileLine : Blank;
    }
  }
  if (readListingEntry(line, marks, entry)) return FileLine;
  if (line.size() >= 2 && line.back() == ':') {
    entry = ListingEntry{};
    entry.name = line.substr(0, line.size() - 1);
    return DirectoryHeader;
  }
  entry = ListingEntry{};
  return Blank;
}

}  // namespace korven
