// The 16-byte forms of the classifiers' byte loops against the byte-by-byte ones, on texts of
// every length up to past four blocks, cut from the middle of a larger text and standing alone.
#include "comparer/files/wide_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace korven {
namespace {

bool holdsStraightforward(const std::string& text, const char* upperWord) {
  std::string upper = text;
  for (char& c : upper) c = toUpperAscii(c);
  return upper.find(upperWord) != std::string::npos;
}

std::string generate(std::mt19937& random, size_t length) {
  static const char kBytes[] = {' ',  '\t',   '\n',   '\v',   '\f', '\r', '\x08', '\x0e', 'a',
                                'z',  'A',    'Z',    '`',    '{',  '@',  '[',    '_',    '-',
                                '\0', '\x80', '\xe9', '\xff', 'd',  'i',  'r',    'e',    'c',
                                't',  'o',    'y',    'D',    'I',  'R',  ':'};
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

TEST(WideText, SameAsByteByByte) {
  std::mt19937 random(29);
  for (int round = 0; round < 20000; ++round) {
    size_t length = static_cast<size_t>(round % 200);
    std::string text = generate(random, length);
    // Alone, so that a read past either end is a fault under the sanitizers; and inside more text.
    std::string around = generate(random, 20) + text + generate(random, 20);
    for (const char* begin : {text.data(), around.data() + 20}) {
      const char* end = begin + length;
      Token plain = firstToken(begin, end);
      Token wide = firstTokenWide(begin, end);
      ASSERT_EQ(wide.text, plain.text) << round;
      ASSERT_EQ(wide.length, plain.length) << round;
      for (size_t from = 0; from <= length; from += 1 + length / 5) {
        size_t count = std::min<size_t>(length - from, kMaxNameLength);
        char upper[kNameCapacity];
        std::memset(upper, 'Q', sizeof upper);
        copyUpper(upper, begin + from, count, end);
        std::string expected(begin + from, count);
        for (char& c : expected) c = toUpperAscii(c);
        ASSERT_EQ(std::string(upper, count), expected) << round << " from " << from;
        ASSERT_EQ(upper[count], '\0');
      }
      for (const char* word : {"DIRECTORY", "AREA:", "DI"}) {
        bool expected = holdsStraightforward(std::string(begin, end), word);
        for (TextScan kind : {TextScan::Plain, TextScan::Sse2, TextScan::Avx2, TextScan::Best}) {
          ASSERT_EQ(holdsIgnoringCase(begin, end, word, std::strlen(word), kind), expected)
              << round << " " << word << " kind " << static_cast<int>(kind) << " in "
              << std::string(begin, end);
        }
      }
    }
  }
}

// A line end or Ctrl-Z at every place of texts of every length, or none.
TEST(WideText, LineSpecialsAtEveryPlace) {
  for (size_t length = 0; length < 200; ++length) {
    for (size_t place = 0; place <= length; ++place) {
      for (char special : {'\n', '\r', '\x1a'}) {
        std::string text(length, 'x');
        if (place < length) text[place] = special;
        if (place + 3 < length) text[place + 3] = '\n';
        const char* begin = text.data();
        for (TextScan kind : {TextScan::Plain, TextScan::Sse2, TextScan::Avx2, TextScan::Best}) {
          ASSERT_EQ(findLineSpecial(begin, begin + length, kind), begin + place)
              << length << " " << place << " kind " << static_cast<int>(kind);
        }
      }
    }
  }
}

}  // namespace
}  // namespace korven
