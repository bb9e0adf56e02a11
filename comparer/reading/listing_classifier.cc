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

// The tokens of a line, one byte at a time: the reference the fast reader is held against.
class Fields {
 public:
  explicit Fields(std::string_view line) : end_(line.data() + line.size()) {}

  // The first token from at on.
  Token at(const char* from) const { return firstToken(from, end_); }
  Token after(const Token& token) const { return at(token.text + token.length); }

 private:
  const char* end_;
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
  // The nine permissions tested together: every entry's line passes here.
  const char* mode = first.text + markCount;
  bool permissions = true;
  for (size_t i = 1; i < kModeLength; ++i) permissions &= isPermission(mode[i]);
  if (!permissions || !isType(mode[0])) return false;
  entry.marks = {first.text, markCount};
  entry.type = mode[0];
  return true;
}

// ls writes one blank after the date; the name is the rest of the line, up to a link's first
// " -> ". False when nothing is left for a name.
bool readNameAfterDate(const Token& dateEnd, const char* end, ListingEntry& entry) {
  const char* nameStart = dateEnd.text + dateEnd.length + 1;
  if (nameStart >= end) return false;
  std::string_view name(nameStart, static_cast<size_t>(end - nameStart));
  entry.target = {};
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

}  // namespace

ListingMarks::ListingMarks(const char* set) {
  for (; *set != '\0'; ++set) {
    char c = *set;
    isMark[static_cast<unsigned char>(c)] = true;
    if (c >= 'a' && c <= 'z') isMark[static_cast<unsigned char>(c - 32)] = true;
    if (c >= 'A' && c <= 'Z') isMark[static_cast<unsigned char>(c + 32)] = true;
  }
}

bool readListingEntryPlainly(std::string_view text, const ListingMarks& marks,
                             ListingEntry& entry) {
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
  return readNameAfterDate(last, end, entry);
}

namespace {

// The fast reader's tokens of a line, in order: those of its first 64 bytes all at once, from
// one mask of their delimiters, and those after them byte by byte as they are asked for. A
// listing's entry reads about nine of them; a line that would need more than kMost is read
// plainly.
class TokenRun {
 public:
  explicit TokenRun(std::string_view line) : text_(line.data()), end_(line.data() + line.size()) {
    uint64_t delimiters = delimiterMask(line.data(), line.size());
    uint64_t inToken = ~delimiters;
    uint64_t starts = inToken & ~(inToken << 1);
    uint64_t stops = delimiters & (inToken << 1);
    rest_ = line.size() <= kWindow ? end_ : text_ + kWindow;
    // Each stop closes the token that the start before it opens; a start left over is the
    // window's last token, which runs on past it (a long name, usually): where that one ends is
    // looked for only when a later token is asked for.
    Token* token = tokens_;
    while (stops != 0) {
      auto start = static_cast<unsigned>(__builtin_ctzll(starts));
      auto stop = static_cast<unsigned>(__builtin_ctzll(stops));
      starts &= starts - 1;
      stops &= stops - 1;
      token->text = text_ + start;
      token->length = stop - start;
      ++token;
    }
    if (starts != 0) rest_ = text_ + __builtin_ctzll(starts);
    count_ = static_cast<size_t>(token - tokens_);
  }

  // Token i, the first being 0: empty past the last one, and past kMost (which overflowed()
  // then tells).
  const Token& operator[](size_t i) {
    if (i < count_) [[likely]] {
      return tokens_[i];
    }
    return later(i);
  }
  bool overflowed() const { return overflowed_; }

 private:
  static constexpr size_t kWindow = 64;
  static constexpr size_t kMost = 40;  // more than a window's 32 tokens

  const Token& later(size_t i) {
    if (i >= kMost) {
      overflowed_ = true;
      return none_;
    }
    while (count_ <= i) {
      Token token = firstToken(rest_, end_);
      rest_ = token.text + token.length;
      tokens_[count_++] = token;
    }
    return tokens_[i];
  }

  const char* text_;
  const char* end_;
  const char* rest_;  // where the tokens past the window's go on
  size_t count_;
  bool overflowed_ = false;
  Token none_;
  // Left unset until produced: a Token's defaults would cost as much as the tokens.
  union {
    Token tokens_[kMost];
  };
};

// The value of the two digits at text, or -1.
int twoDigits(const char* text) {
  auto tens = static_cast<unsigned>(text[0] - '0');
  auto ones = static_cast<unsigned>(text[1] - '0');
  return tens < 10 && ones < 10 ? static_cast<int>(tens * 10 + ones) : -1;
}

int fourDigits(const char* text) {
  int high = twoDigits(text);
  int low = twoDigits(text + 2);
  return high >= 0 && low >= 0 ? high * 100 + low : -1;
}

// As monthOf: a month's letters in either case are those with the case bit set.
int quickMonthOf(const Token& token) {
  if (token.length != 3) return 0;
  const auto* text = reinterpret_cast<const unsigned char*>(token.text);
  uint32_t name = (uint32_t{text[0]} << 16 | uint32_t{text[1]} << 8 | text[2]) | 0x202020u;
  switch (name) {
    case packed('j', 'a', 'n'):
      return 1;
    case packed('f', 'e', 'b'):
      return 2;
    case packed('m', 'a', 'r'):
      return 3;
    case packed('a', 'p', 'r'):
      return 4;
    case packed('m', 'a', 'y'):
      return 5;
    case packed('j', 'u', 'n'):
      return 6;
    case packed('j', 'u', 'l'):
      return 7;
    case packed('a', 'u', 'g'):
      return 8;
    case packed('s', 'e', 'p'):
      return 9;
    case packed('o', 'c', 't'):
      return 10;
    case packed('n', 'o', 'v'):
      return 11;
    case packed('d', 'e', 'c'):
      return 12;
    default:
      return 0;
  }
}

int quickDayOf(const Token& token) {
  int day = token.length == 1   ? (isDigit(token.text[0]) ? token.text[0] - '0' : 0)
            : token.length == 2 ? twoDigits(token.text)
                                : 0;
  return day >= 1 && day <= 31 ? day : 0;
}

int quickYearOf(const Token& token) {
  return token.length == 4 ? fourDigits(token.text) : -1;
}

// "HH:MM" at text: hours * 60 + minutes, or -1.
int hoursAndMinutes(const char* text) {
  if (text[2] != ':') return -1;
  int hours = twoDigits(text);
  int minutes = twoDigits(text + 3);
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return -1;
  return hours * 60 + minutes;
}

// As timeOf(text, false, false): exactly "HH:MM".
int quickShortTime(const Token& token) {
  return token.length == 5 ? hoursAndMinutes(token.text) : -1;
}

// As timeOf(text, true, fraction): "HH:MM:SS", and with fraction ".123456789" allowed after it.
int quickLongTime(const Token& token, bool fraction) {
  if (token.length < 8 || token.text[5] != ':') return -1;
  int minutes = hoursAndMinutes(token.text);
  int second = twoDigits(token.text + 6);
  if (minutes < 0 || second < 0 || second > 60) return -1;
  if (token.length != 8) {
    if (!fraction || token.length < 10 || token.length > 18 || token.text[8] != '.') return -1;
    for (size_t i = 9; i < token.length; ++i) {
      if (!isDigit(token.text[i])) return -1;
    }
  }
  return minutes;
}

bool quickIsZone(const Token& token) {
  return token.length == 5 && (token.text[0] == '+' || token.text[0] == '-') &&
         fourDigits(token.text + 1) >= 0;
}

// As readMonthDay: "MM-DD" at text.
bool quickMonthDay(const char* text, ListingDate& date) {
  if (text[2] != '-') return false;
  int month = twoDigits(text);
  int day = twoDigits(text + 3);
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  date.month = month;
  date.day = day;
  return true;
}

// As readDate, for the date that would begin at token i; last becomes the index of its last
// token. The date is left as readDate leaves it only when there is one.
bool quickReadDate(TokenRun& tokens, size_t i, ListingDate& date, size_t& last) {
  const Token& field = tokens[i];
  date = ListingDate{};
  if (int month = quickMonthOf(field)) {
    date.month = month;
    date.day = quickDayOf(tokens[i + 1]);
    if (date.day == 0) return false;
    const Token& third = tokens[i + 2];
    if ((date.minutes = quickShortTime(third)) >= 0 || (date.year = quickYearOf(third)) >= 0) {
      last = i + 2;
      return true;
    }
    date.minutes = quickLongTime(third, false);
    date.year = quickYearOf(tokens[i + 3]);
    last = i + 3;
    return date.minutes >= 0 && date.year >= 0;
  }
  if (field.length == 10 && field.text[4] == '-') {
    date.year = fourDigits(field.text);
    if (date.year < 0 || !quickMonthDay(field.text + 5, date)) return false;
    last = i;
    const Token& time = tokens[i + 1];
    date.minutes = time.length == 5 ? quickShortTime(time) : quickLongTime(time, true);
    if (date.minutes < 0) return true;
    last = i + 1;
    if (quickIsZone(tokens[i + 2])) last = i + 2;
    return true;
  }
  if (field.length != 5 || !quickMonthDay(field.text, date)) return false;
  date.minutes = quickShortTime(tokens[i + 1]);
  last = i + 1;
  return date.minutes >= 0;
}

}  // namespace

bool readListingEntry(std::string_view text, const ListingMarks& marks, ListingEntry& entry) {
  if (marks.plain) return readListingEntryPlainly(text, marks, entry);
  // A first token that begins with neither a mark nor a type is no mode ("total 12", a header).
  const char* from = text.data();
  const char* end = from + text.size();
  while (from < end && isTokenDelimiter(*from)) ++from;
  if (from == end || !(marks.has(*from) || isType(*from))) return false;
  TokenRun tokens(text);
  const Token& first = tokens[0];
  if (!readMode(first, marks, entry)) return false;
  const Token& links = tokens[1];
  if (!links) return false;
  for (size_t i = 0; i < links.length; ++i) {
    if (!isDigit(links.text[i])) return false;
  }
  // The date, from the fourth token after the mode on, as readListingEntryPlainly finds it.
  if (!tokens[3]) return false;
  size_t at = 4;
  size_t last = 0;
  for (;; ++at) {
    if (!tokens[at]) return tokens.overflowed() && readListingEntryPlainly(text, marks, entry);
    if (endsInDigit(tokens[at - 1]) && quickReadDate(tokens, at, entry.date, last)) break;
  }
  if (tokens.overflowed()) return readListingEntryPlainly(text, marks, entry);
  const Token& size = tokens[at - 1];
  const char* sizeStart = size.text;
  if ((entry.type == 'b' || entry.type == 'c') && at != 4 && endsInComma(tokens[at - 2])) {
    sizeStart = tokens[at - 2].text;
  }
  entry.size = {sizeStart, static_cast<size_t>(size.text + size.length - sizeStart)};
  return readNameAfterDate(tokens[last], end, entry);
}

LineKind classifyListingLine(std::string_view line, const ListingMarks& marks,
                             ListingEntry& entry) {
  // An entry's parts are all written by readListingEntry; any other line's are cleared.
  if (!line.empty() && line[0] == '#') {
    if (LineKind directive = matchCommentDirective(line); directive != Blank) {
      entry = ListingEntry{};
      return directive;
    }
  }
  if (!line.empty() && line[0] == '*') {
    constexpr size_t kNewDirectoryLength = sizeof kNewDirectoryMarker - 1;
    if (line.size() >= kNewDirectoryLength &&
        equalsIgnoringCase(line.data(), kNewDirectoryMarker, kNewDirectoryLength)) {
      entry = ListingEntry{};
      return NewDirectoryMarker;
    }
    // A new file's line, from an earlier run: the rest is an entry or names no file.
    constexpr size_t kNewFileLength = sizeof kNewFileMarker - 1;
    if (line.size() >= kNewFileLength &&
        equalsIgnoringCase(line.data(), kNewFileMarker, kNewFileLength)) {
      if (readListingEntry(line.substr(kNewFileLength), marks, entry)) return FileLine;
      entry = ListingEntry{};
      return Blank;
    }
  }
  if (readListingEntry(line, marks, entry)) return FileLine;
  entry = ListingEntry{};
  if (line.size() >= 2 && line.back() == ':') {
    entry.name = line.substr(0, line.size() - 1);
    return DirectoryHeader;
  }
  return Blank;
}

}  // namespace korven
