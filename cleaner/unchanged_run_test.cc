// The wide scans for runs of unchanged lines against a line-by-line reading of the same rule.
#include "cleaner/unchanged_run.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace korsweep {
namespace {

// The rule one line at a time: where the first line that is not written as it stands begins.
std::size_t straightforward(std::string_view text, bool crLf, char before) {
  std::size_t at = 0;
  bool lineStart = before == '\n';
  for (;;) {
    std::size_t lineFeed = text.find('\n', at);
    if (lineFeed == std::string_view::npos) return at;
    std::string_view line = text.substr(at, lineFeed - at);
    if (lineStart && !line.empty() && (line[0] == '#' || line[0] == '*')) return at;
    for (std::size_t i = 1; i < line.size(); ++i) {
      if (line[i - 1] == '*' && (line[i] == 'N' || line[i] == 'n')) return at;
    }
    if (crLf) {
      if (line.empty() || line.back() != '\r') return at;
      line.remove_suffix(1);
    }
    if (line.find('\r') != std::string_view::npos) return at;
    at = lineFeed + 1;
    lineStart = true;
  }
}

std::size_t scanned(std::string_view text, bool crLf, char before, const WideScan& scan) {
  const char* end = scan.endOfUnchangedRun(text.data(), text.data() + text.size(), crLf, before);
  return static_cast<std::size_t>(end - text.data());
}

// Each width a test of its own, and the widest the processor has; a width the processor lacks
// is skipped, as its scans would be those of a narrower one.
enum class Scans { Plain, Sse2, Avx2, Widest };

class EveryWidth : public testing::TestWithParam<Scans> {
 protected:
  void SetUp() override {
    if (GetParam() == Scans::Widest) {
      scan = widestScan();
      return;
    }
    ScanWidth width = static_cast<ScanWidth>(GetParam());
    scan = scanOfWidth(width);
    if (scan.width != width) GTEST_SKIP() << "the processor has no scans of this width";
  }
  WideScan scan{};
};

TEST_P(EveryWidth, Cases) {
  std::string longLine(100, 'x');
  struct {
    std::string text;
    bool crLf;
    char before;
    std::size_t expected;
  } cases[] = {
      {"", true, '\n', 0},
      {"a\r\nb\r\n", true, '\n', 6},
      {"a\r\nb", true, '\n', 3},  // the last line has no line feed
      {"a\r\nb\r", true, '\n', 3},
      {"a\nb\r\n", true, '\n', 0},  // a bare line feed where the output has CR LF
      {"a\r\nb\n", true, '\n', 3},
      {"a\r\r\nb\r\n", true, '\n', 0},
      {"a\rb\r\nc\r\n", true, '\n', 0},
      {"a\r\n\r\nb\r\n", true, '\n', 8},  // an empty line
      {"a\r\n\nb\r\n", true, '\n', 3},
      {"a\r\n#c\r\nb\r\n", true, '\n', 3},
      {"a\r\n*c\r\nb\r\n", true, '\n', 3},
      {"a#\r\nb*\r\n", true, '\n', 8},  // only the first character counts
      {"a\r\n@**NEW** b\r\nc\r\n", true, '\n', 3},
      {"a\r\nb *new*\r\nc\r\n", true, '\n', 3},
      {"a\r\nb *x n*\r\n", true, '\n', 12},
      {"@**new** a\r\n", true, ' ', 0},  // the rest of a line too
      {"#a\r\n", true, '\n', 0},
      {"#a\r\nb\r\n", true, ' ', 7},  // the rest of a line: no line start
      {"a\nb\n", false, '\n', 4},
      {"a\r\nb\n", false, '\n', 0},
      {"a\nb\rc\nd\n", false, '\n', 2},
      {"a\n*b\n", false, '\n', 2},
      {longLine + "\r\n" + longLine + "\r\n#\r\n", true, '\n', 204},
      {longLine + "\r\n" + longLine + "\n" + longLine + "\r\n", true, '\n', 102},
      {longLine + "\r" + longLine + "\r\n", true, '\n', 0},
      {longLine + "\r\n" + longLine, true, '\n', 102},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(scanned(test.text, test.crLf, test.before, scan), test.expected)
        << test.text.substr(0, 40);
    EXPECT_EQ(straightforward(test.text, test.crLf, test.before), test.expected)
        << test.text.substr(0, 40);
  }
}

// Lines of many lengths, so that every special byte falls at every place of a block.
std::string generate(std::mt19937& random, bool crLf) {
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  std::string text;
  int lines = 1 + pick(40);
  for (int i = 0; i < lines; ++i) {
    int odd = pick(60);
    if (odd == 0) text += '#';
    if (odd == 1) text += '*';
    text.append(static_cast<std::size_t>(pick(130)), static_cast<char>('a' + pick(26)));
    if (odd == 2) text.insert(text.size() - std::min<std::size_t>(text.size(), 2), "\r");
    if (odd == 3) text += "*#";
    if (odd == 6) text.insert(text.size() - std::min<std::size_t>(text.size(), 3), "**NeW** ");
    if (odd == 7) text += "*";
    const char* end = crLf ? "\r\n" : "\n";
    if (odd == 4) end = crLf ? "\n" : "\r\n";
    if (odd == 5) end = "\r\r\n";
    text += end;
  }
  return text;
}

TEST_P(EveryWidth, AsLineByLine) {
  std::mt19937 random(12);
  for (int round = 0; round < 3000; ++round) {
    bool crLf = round % 2 == 0;
    std::string text = generate(random, crLf);
    std::size_t from =
        round % 3 == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, 70)(random);
    if (from > text.size()) from = 0;
    std::size_t to =
        round % 5 == 0 ? text.size() - std::min<std::size_t>(text.size(), 7) : text.size();
    if (to < from) to = from;
    std::string_view part = std::string_view(text).substr(from, to - from);
    char before = from == 0 || text[from - 1] == '\n' ? '\n' : ' ';
    if (before == ' ' && text[from - 1] == '\r') continue;  // a line end cut in two
    std::size_t expected = straightforward(part, crLf, before);
    ASSERT_EQ(scanned(part, crLf, before, scan), expected) << "round " << round;
  }
}

std::string widthName(const testing::TestParamInfo<Scans>& info) {
  const char* names[] = {"Plain", "Sse2", "Avx2", "Widest"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(UnchangedRun, EveryWidth,
                         testing::Values(Scans::Plain, Scans::Sse2, Scans::Avx2, Scans::Widest),
                         widthName);

}  // namespace
}  // namespace korsweep
