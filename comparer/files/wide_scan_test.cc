// The wide forms of the scans against the byte-by-byte ones, on texts of every length up to past
// four blocks, cut from the middle of a larger text and standing alone.
#include "comparer/files/wide_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace korven {
namespace {

// The first place of the word in the text in capitals, or kNotFound.
size_t findStraightforward(const char* text, const char* end, const char* upperWord) {
  std::string upper(text, end);
  for (char& c : upper) c = toUpperAscii(c);
  size_t at = upper.find(upperWord);
  return at == std::string::npos ? kNotFound : at;
}

// The first token, byte by byte.
TokenBounds firstToken(const char* text, const char* end) {
  while (text < end && isTokenDelimiter(*text)) ++text;
  const char* stop = text;
  while (stop < end && !isTokenDelimiter(*stop)) ++stop;
  return {text, stop};
}

// Past the 129 characters of a line that the classifiers copy in capitals.
constexpr size_t kCopyLength = 130;

std::string generate(std::mt19937& random, size_t length) {
  static const char kBytes[] = {' ',  '\t',   '\n',   '\v',   '\f', '\r', '\x08', '\x0e', 'a',
                                'z',  'A',    'Z',    '`',    '{',  '@',  '[',    '_',    '-',
                                '\0', '\x80', '\xe9', '\xff', 'd',  'i',  'r',    'e',    'c',
                                't',  'o',    'y',    'D',    'I',  'R',  ':',    '.'};
  std::string text;
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  while (text.size() < length) {
    if (pick(8) == 0) {
      text += pick(2) ? "Directory" : "dIrEcToRy";
    } else {
      text += kBytes[pick(sizeof kBytes)];
    }
  }
  text.resize(length);
  return text;
}

// Each text of the rounds, alone, so that a read past either end is a fault under the
// sanitizers, and inside more text.
template <typename Check>
void forEachText(Check check) {
  std::mt19937 random(29);
  for (int round = 0; round < 20000; ++round) {
    size_t length = static_cast<size_t>(round % 200);
    std::string text = generate(random, length);
    std::string around = generate(random, 20) + text + generate(random, 20);
    for (const char* begin : {text.data(), around.data() + 20}) check(round, begin, begin + length);
  }
}

TEST(WideScan, TokensAndCapitalsAsByteByByte) {
  forEachText([](int round, const char* begin, const char* end) {
    size_t length = static_cast<size_t>(end - begin);
    TokenBounds plain = firstToken(begin, end);
    TokenBounds wide = findFirstToken(begin, end);
    ASSERT_EQ(wide.begin, plain.begin) << round;
    ASSERT_EQ(wide.end, plain.end) << round;
    for (size_t from = 0; from <= length; from += 1 + length / 5) {
      size_t count = std::min<size_t>(length - from, kCopyLength);
      char upper[kCopyLength + 1];
      std::memset(upper, 'Q', sizeof upper);
      copyUpper(upper, begin + from, count, end);
      std::string expected(begin + from, count);
      for (char& c : expected) c = toUpperAscii(c);
      ASSERT_EQ(std::string(upper, count), expected) << round << " from " << from;
      ASSERT_EQ(upper[count], '\0');
    }
    const char* either = begin;
    while (either < end && *either != '.' && *either != 'D') ++either;
    ASSERT_EQ(findEitherByte(begin, end, '.', 'D'), either) << round;
  });
}

TEST(WideScan, DelimiterMaskAsByteByByte) {
  forEachText([](int round, const char* begin, const char* end) {
    size_t length = static_cast<size_t>(end - begin);
    uint64_t expected = 0;
    for (size_t at = 0; at < 64; ++at) {
      if (at >= length || isTokenDelimiter(begin[at])) expected |= uint64_t{1} << at;
    }
    ASSERT_EQ(delimiterMask(begin, length), expected) << round;
  });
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

TEST_P(EveryWidth, FindsAWordAsByteByByte) {
  forEachText([this](int round, const char* begin, const char* end) {
    for (const char* word : {"DIRECTORY", "AREA:", "DI"}) {
      ASSERT_EQ(
          scan.findIgnoringCase(begin, static_cast<size_t>(end - begin), word, std::strlen(word)),
          findStraightforward(begin, end, word))
          << round << " " << word << " in " << std::string(begin, end);
    }
  });
}

// A line end or Ctrl-Z at every place of texts of every length, or none, for both line scans.
TEST_P(EveryWidth, LineSpecialsAtEveryPlace) {
  for (size_t length = 0; length < 300; ++length) {
    for (size_t place = 0; place <= length; ++place) {
      for (char special : {'\n', '\r', '\x1a'}) {
        std::string text(length, 'x');
        if (place < length) text[place] = special;
        if (place + 3 < length) text[place + 3] = '\n';
        const char* begin = text.data();
        ASSERT_EQ(scan.findLineSpecial(begin, begin + length), begin + place)
            << length << " " << place;
        ASSERT_EQ(scan.findFarLineSpecial(begin, begin + length), begin + place)
            << length << " " << place;
      }
    }
  }
}

// Every byte value before and after the place, so that no byte but the three is taken for one:
// each block of a wide scan tells them by folding the bytes.
TEST_P(EveryWidth, LineSpecialsAmongEveryByte) {
  for (size_t length : {1, 15, 31, 33, 63, 64, 65, 100, 127, 128, 129, 200, 257}) {
    for (int filler = 0; filler < 256; ++filler) {
      char c = static_cast<char>(filler);
      if (c == '\n' || c == '\r' || c == '\x1a') continue;
      std::string text(length, c);
      const char* begin = text.data();
      ASSERT_EQ(scan.findLineSpecial(begin, begin + length), begin + length)
          << length << " " << filler;
      ASSERT_EQ(scan.findFarLineSpecial(begin, begin + length), begin + length)
          << length << " " << filler;
      text[length / 2] = '\r';
      ASSERT_EQ(scan.findLineSpecial(begin, begin + length), begin + length / 2)
          << length << " " << filler;
      ASSERT_EQ(scan.findFarLineSpecial(begin, begin + length), begin + length / 2)
          << length << " " << filler;
    }
  }
}

std::string widthName(const testing::TestParamInfo<Scans>& info) {
  const char* names[] = {"Plain", "Sse2", "Avx2", "Widest"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(WideScan, EveryWidth,
                         testing::Values(Scans::Plain, Scans::Sse2, Scans::Avx2, Scans::Widest),
                         widthName);

}  // namespace
}  // namespace korven
