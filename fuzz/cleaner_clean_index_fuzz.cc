// The cleaning filter on any index, read and written through buffers and transfers of any size,
// with lines of any length: the output and the counters are exactly what the rules below make of
// the whole lines of the input, so a
// successful clean leaves no line that opens a no-copy block, writes only input lines or input
// lines without the 8 characters of a new-file prefix, at their start (never leaving one that
// then reads as a directive) or after the marks typed in front of it, and counts every line it
// left out.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cleaner/clean_index.h"
#include "cleaner/memory_disk.h"

using namespace korsweep;

namespace {

constexpr size_t kRuleLength = 130;  // what the directive rules read of a line
constexpr size_t kStretch = 70000;

// The first byte 1, when asked for, stands for 70,000 copies of the byte after it: lines far
// longer than any input the fuzzer makes, wherever that byte falls.
std::string stretched(std::string text, bool stretch) {
  size_t at = text.find('\x01');
  if (!stretch || at == std::string::npos) return text;
  char fill = at + 1 < text.size() ? text[at + 1] : 'x';
  return text.replace(at, 1, std::string(kStretch, fill));
}

// The lines as read whole: carriage returns dropped, up to the first Ctrl-Z; a last line
// without a line end counts when something is left of it.
std::vector<std::string> wholeLines(const std::string& text) {
  std::vector<std::string> result;
  std::string current;
  for (char c : text) {
    if (c == '\x1a') break;
    if (c == '\r') continue;
    if (c == '\n') {
      result.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  if (!current.empty()) result.push_back(current);
  return result;
}

// CR LF unless the first line end is a bare line feed.
bool bareLineFeeds(const std::string& text) {
  for (size_t i = 0; i < text.size() && text[i] != '\x1a'; ++i) {
    if (text[i] == '\n') return i == 0 || text[i - 1] != '\r';
  }
  return false;
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool startsWith(const std::string& line, const std::string& upperText) {
  if (line.size() < upperText.size()) return false;
  for (size_t i = 0; i < upperText.size(); ++i) {
    if (upper(line[i]) != upperText[i]) return false;
  }
  return true;
}

// The marks before a new-file prefix: one to ten characters, the first no '#', none of the six
// separators or '*', then "**NEW** " in any case. Their count, or 0.
size_t marksBeforePrefix(const std::string& line) {
  if (line.empty() || line[0] == '#') return 0;
  for (size_t i = 0; i < line.size() && i <= 10; ++i) {
    char c = line[i];
    if (c == '*') return i > 0 && startsWith(line.substr(i), "**NEW** ") ? i : 0;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') return 0;
  }
  return 0;
}

enum Directive { None, Start, NoCopyStart, End };

Directive directive(const std::string& whole) {
  std::string line = whole.substr(0, kRuleLength);
  if (line.empty() || line[0] != '#') return None;
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 1; i <= line.size(); ++i) {
    char c = i < line.size() ? line[i] : ' ';
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += upper(c);
    }
  }
  if (words.empty()) return None;
  if (words[0] == "COMMENT") return words.size() > 1 && words[1] == "NOCOPY" ? NoCopyStart : Start;
  return words[0] == "ENDCOMMENT" ? End : None;
}

struct Expected {
  std::vector<std::string> lines;
  CleanerCounters counters;
  CleanerError error = CleanerError::None;
};

Expected clean(const std::vector<std::string>& input, bool all) {
  Expected out;
  enum { Outside, Copyable, NoCopy } state = Outside;
  auto removeComment = [&] {
    ++out.counters.completeLinesRemoved;
    ++out.counters.commentLinesRemoved;
  };
  auto copyable = [&](const std::string& line) {
    if (all) {
      removeComment();
    } else {
      out.lines.push_back(line);
    }
  };
  for (const std::string& line : input) {
    Directive d = directive(line);
    if (state != Outside && (d == Start || d == NoCopyStart)) {
      out.error = CleanerError::NestedComment;
      return out;
    }
    if (state == NoCopy) {
      removeComment();
      if (d == End) state = Outside;
    } else if (state == Copyable) {
      copyable(line);
      if (d == End) state = Outside;
    } else if (d == End) {
      out.error = CleanerError::UnexpectedEndComment;
      return out;
    } else if (d == Start) {
      copyable(line);
      state = Copyable;
    } else if (d == NoCopyStart) {
      removeComment();
      state = NoCopy;
    } else if (startsWith(line, "** NEW DIRECTORY **") ||
               startsWith(line, "** DIRECTORY NOT FOUND:") ||
               startsWith(line, "** FILE NOT FOUND")) {
      ++out.counters.completeLinesRemoved;
    } else if (startsWith(line, "**NEW** ") && directive(line.substr(8)) == None) {
      out.lines.push_back(line.substr(8));
      ++out.counters.partialLinesRemoved;
    } else if (size_t marks = marksBeforePrefix(line)) {
      out.lines.push_back(line.substr(0, marks) + line.substr(marks + 8));
      ++out.counters.partialLinesRemoved;
    } else {
      out.lines.push_back(line);
    }
  }
  if (state != Outside) out.error = CleanerError::UnterminatedComment;
  return out;
}

// Every written line is an input line, or one without its first 8 characters, in input order.
bool drawnFromInput(const std::vector<std::string>& written,
                    const std::vector<std::string>& input) {
  size_t next = 0;
  for (const std::string& line : written) {
    auto drawn = [&](const std::string& from) {
      size_t marks = marksBeforePrefix(from);
      return from == line || (from.size() >= 8 && from.compare(8, std::string::npos, line) == 0) ||
             (marks != 0 && from.substr(0, marks) + from.substr(marks + 8) == line);
    };
    while (next < input.size() && !drawn(input[next])) ++next;
    if (next++ == input.size()) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  CleanerOptions options;
  options.cleanAllComments = data[0] & 1;
  // 1 to 382 bytes, raised to the least the reader takes: lines cross every boundary.
  size_t readBuffer = 1 + (data[0] >> 1) * 3;
  size_t writeBuffer = 1 + data[1];
  std::string index =
      stretched(std::string(reinterpret_cast<const char*>(data) + 3, size - 3), data[2] & 8);

  MemoryDisk disk;
  disk.addFile("in", index);
  disk.limitTransfer(data[2] % 8);  // 0: no limit
  int in = disk.openForReading("in");
  int out = disk.openForWriting("out");
  LineReader reader(disk, in, readBuffer);
  if (!reader.start()) abort();
  LineWriter writer(disk, out, reader.lineEnd(), writeBuffer);
  CleanerCounters counters;
  CleanerError error = cleanIndex(reader, writer, options, widestScan(), counters);
  if (!writer.close() || reader.failed()) abort();

  std::vector<std::string> input = wholeLines(index);
  Expected expected = clean(input, options.cleanAllComments);
  std::string lineEnd = bareLineFeeds(index) ? "\n" : "\r\n";
  std::string text;
  for (const std::string& line : expected.lines) text += line + lineEnd;

  if (error != expected.error) abort();
  if (disk.content("out") != text) abort();
  if (counters.completeLinesRemoved != expected.counters.completeLinesRemoved ||
      counters.commentLinesRemoved != expected.counters.commentLinesRemoved ||
      counters.partialLinesRemoved != expected.counters.partialLinesRemoved) {
    abort();
  }
  if (disk.content("in") != index) abort();
  if (error != CleanerError::None) return 0;
  for (const std::string& line : expected.lines) {
    if (directive(line) == NoCopyStart) abort();
    if (options.cleanAllComments && directive(line) != None) abort();
  }
  if (!drawnFromInput(expected.lines, input)) abort();
  if (expected.lines.size() + counters.completeLinesRemoved != input.size()) abort();
  if (counters.commentLinesRemoved > counters.completeLinesRemoved) abort();
  return 0;
}
