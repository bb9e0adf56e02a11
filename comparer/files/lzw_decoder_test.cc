#include "comparer/files/lzw_decoder.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/compressing.h"
#include "tests/temp_dir.h"

namespace korven {
namespace {

using namespace std::string_literals;

struct Collected final : TextSink {
  std::string text;
  bool put(const char* data, size_t size) override {
    text.append(data, size);
    return true;
  }
};

struct Decoded {
  bool good = false;
  std::string text;  // or, when damaged, the reason
  bool operator==(const Decoded&) const = default;
};

void PrintTo(const Decoded& decoded, std::ostream* out) {
  *out << (decoded.good ? "text " : "damaged: ") << testing::PrintToString(decoded.text);
}

Decoded decode(const std::string& stream, size_t piece) {
  Collected sink;
  LzwDecoder decoder(sink);
  bool good = true;
  for (size_t at = 0; good && at < stream.size(); at += piece) {
    good = decoder.feed(stream.data() + at, std::min(piece, stream.size() - at));
  }
  good = good && decoder.finish();
  return {good, good ? sink.text : decoder.reason()};
}

// libarchive's reading of a .Z stream, its filter found by looking, as the reference.
std::string unpackedByLibarchive(const std::string& stream) {
  std::unique_ptr<struct archive, int (*)(struct archive*)> owner(archive_read_new(),
                                                                  archive_read_free);
  struct archive* a = owner.get();
  archive_read_support_filter_compress(a);
  archive_read_support_format_raw(a);
  archive_read_support_format_empty(a);
  std::string text;
  struct archive_entry* entry = nullptr;
  if (archive_read_open_memory(a, stream.data(), stream.size()) != ARCHIVE_OK ||
      archive_filter_count(a) != 2) {
    ADD_FAILURE() << "libarchive did not take it as one .Z stream";
    return text;
  }
  if (archive_read_next_header(a, &entry) != ARCHIVE_OK) return text;
  char buffer[65536];
  for (la_ssize_t got; (got = archive_read_data(a, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

// Texts that take the table through every code width, fill it and make the compressor clear
// it: lines of an index, then bytes that do not compress, then lines again.
std::string mixedText(size_t lines, size_t noise, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    text += "file" + std::to_string(random() % 5000) + ".zip  " + std::to_string(random() % 9999) +
            "  a description\r\n";
  }
  for (size_t i = 0; i < noise; ++i) text += static_cast<char>(random());
  for (size_t i = 0; i < lines / 2; ++i) text += "more" + std::to_string(i) + ".txt\r\n";
  return text;
}

std::vector<std::string> texts() {
  std::mt19937 random(7);
  std::string fewLetters;
  for (int i = 0; i < 100000; ++i) fewLetters += static_cast<char>('a' + random() % 3);
  return {"",
          "a",
          "ab",
          std::string(5000, 'a'),  // strings that name the entry being made
          fewLetters,
          "Directory a\r\nx.zip 1\r\n\x1a"s,
          std::string(1, '\0') + "\x1f\x9d"s,
          mixedText(200, 0, 1),
          mixedText(20000, 300000, 2)};
}

// What libarchive's writer makes reads as the text, as libarchive reads it, in pieces of any
// size.
TEST(LzwDecoder, ReadsWhatLibarchiveWritesAsLibarchiveReadsIt) {
  for (const std::string& text : texts()) {
    SCOPED_TRACE(std::to_string(text.size()) + " bytes");
    std::string stream = harness::compressed(text, harness::Packing::Compress);
    ASSERT_EQ(unpackedByLibarchive(stream), text);
    for (size_t piece : {size_t{1}, size_t{5}, size_t{4096}, stream.size() + 1}) {
      EXPECT_EQ(decode(stream, piece), (Decoded{true, text})) << "pieces of " << piece;
    }
  }
}

// What compress itself writes, at every code width it offers.
TEST(LzwDecoder, ReadsWhatCompressWrites) {
  if (std::system("command -v compress >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "compress (the ncompress package) is not installed";
  }
  harness::TempDir directory;
  const std::string mixed = mixedText(20000, 200000, 3);
  for (int bits = 9; bits <= 16; ++bits) {
    // compress's 9-bit streams become unreadable, to every reader of them, compress's own
    // included, once the table is full: only a text that leaves room.
    const std::string text = bits == 9 ? mixedText(10, 0, 4) : mixed;
    SCOPED_TRACE(std::to_string(bits) + " bits");
    harness::writeFile(directory.file("text"), text);
    std::string command = "compress -b" + std::to_string(bits) + " -c " + directory.file("text") +
                          " > " + directory.file("text.Z");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string stream = harness::readFile(directory.file("text.Z"));
    EXPECT_EQ(decode(stream, 1000), (Decoded{true, text}));
  }
}

// Codes packed as compress packs them: low bits first, and pad() fills the group of eight codes
// of the width in use up to its end.
struct Codes {
  explicit Codes(char flags) : header("\x1f\x9d"s + flags) {}
  Codes& code(uint32_t value, uint32_t width) {
    for (uint32_t bit = 0; bit < width; ++bit) bits.push_back((value >> bit) & 1);
    return *this;
  }
  Codes& pad(uint32_t width) {
    while ((bits.size() - groupStart) % (width * 8) != 0) bits.push_back(true);
    groupStart = bits.size();
    return *this;
  }
  std::string stream() const {
    std::string bytes = header;
    bytes.append((bits.size() + 7) / 8, '\0');
    for (size_t at = 0; at < bits.size(); ++at) {
      if (bits[at]) bytes[header.size() + at / 8] |= static_cast<char>(1 << (at % 8));
    }
    return bytes;
  }
  std::string header;
  std::vector<bool> bits;
  size_t groupStart = 0;
};

constexpr char kBlock = '\x90';    // block mode, 16 bits
constexpr char kNoBlock = '\x10';  // no clear code: 256 is the first entry
std::string letter(int i) {
  return std::string(1, static_cast<char>('a' + i % 26));
}

TEST(LzwDecoder, StreamsCodeByCode) {
  Codes nineBitsFull(kBlock);    // 256 codes fill the 9-bit codes at the end of a group
  Codes widerNoBlock(kNoBlock);  // 257 codes: the width changes within a group
  std::string letters;
  for (int i = 0; i < 257; ++i) {
    if (i < 256) nineBitsFull.code('a' + i % 26, 9);
    widerNoBlock.code('a' + i % 26, 9);
    letters += letter(i);
  }
  nineBitsFull.code(511, 10);  // the entry the 256th code made
  widerNoBlock.pad(9).code('z', 10).code(256, 10);
  struct Case {
    const char* what;
    std::string stream;
    Decoded decoded;
  };
  const Case cases[] = {
      {"the header alone", Codes(kBlock).stream(), {true, ""}},
      {"bytes", Codes(kBlock).code('A', 9).code('B', 9).code('C', 9).stream(), {true, "ABC"}},
      {"an entry", Codes(kBlock).code('a', 9).code('b', 9).code(257, 9).stream(), {true, "abab"}},
      {"the entry being made", Codes(kBlock).code('a', 9).code(257, 9).stream(), {true, "aaa"}},
      {"bits after the last code", Codes(kBlock).code('A', 9).code(0x7f, 7).stream(), {true, "A"}},
      {"a clear pads its group",
       Codes(kBlock)
           .code('A', 9)
           .code('B', 9)
           .code(256, 9)
           .pad(9)
           .code('C', 9)
           .code(257, 9)
           .stream(),
       {true, "ABCCC"}},
      {"the table starts again after a clear",
       Codes(kBlock)
           .code('a', 9)
           .code('b', 9)
           .code(256, 9)
           .pad(9)
           .code('c', 9)
           .code('d', 9)
           .code(257, 9)
           .stream(),
       {true, "abcdcd"}},
      {"no block mode: 256 is an entry",
       Codes(kNoBlock).code('a', 9).code('b', 9).code(256, 9).stream(),
       {true, "abab"}},
      {"ten bits after a full group",
       nineBitsFull.stream(),
       {true, letters.substr(0, 256) + letters.substr(254, 2)}},
      {"ten bits within a group", widerNoBlock.stream(), {true, letters + "z" + "ab"}},
      {"a first code that is no byte",
       Codes(kBlock).code(300, 9).stream(),
       {false, "damaged compressed data: code 300 out of range"}},
      {"a clear first",
       Codes(kBlock).code(256, 9).stream(),
       {false, "damaged compressed data: code 256 out of range"}},
      {"a code past the entry being made",
       Codes(kBlock).code('a', 9).code(258, 9).stream(),
       {false, "damaged compressed data: code 258 out of range"}},
      {"a code past the entries after a clear",
       Codes(kBlock)
           .code('a', 9)
           .code('b', 9)
           .code(256, 9)
           .pad(9)
           .code('c', 9)
           .code(258, 9)
           .stream(),
       {false, "damaged compressed data: code 258 out of range"}},
      {"the magic alone", "\x1f\x9d"s, {false, "compress (.Z) header cut short"}},
      {"17 bits",
       "\x1f\x9d\x91\x41\x00"s,
       {false, "compressed with 17-bit codes: only 9 to 16 bits are read"}},
      {"8 bits",
       "\x1f\x9d\x88\x41\x00"s,
       {false, "compressed with 8-bit codes: only 9 to 16 bits are read"}},
      {"a reserved flag",
       "\x1f\x9d\xb0\x41\x00"s,
       {false, "unknown flags in the compress (.Z) header"}},
      {"the other reserved flag",
       "\x1f\x9d\xd0"s,
       {false, "unknown flags in the compress (.Z) header"}},
      {"gzip", "\x1f\x8b\x08"s, {false, "not a compress (.Z) stream"}},
      {"nothing", "", {false, "not a compress (.Z) stream"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode(c.stream, 1), c.decoded);
    EXPECT_EQ(decode(c.stream, c.stream.size() + 1), c.decoded);
  }
}

// A sink that fails stops the decoding, with no reason of the stream's.
TEST(LzwDecoder, AFailedSinkStops) {
  struct Refusing final : TextSink {
    bool put(const char*, size_t) override { return false; }
  } sink;
  LzwDecoder decoder(sink);
  std::string stream = harness::compressed("some text\r\n", harness::Packing::Compress);
  EXPECT_FALSE(decoder.feed(stream.data(), stream.size()) && decoder.finish());
  EXPECT_EQ(decoder.reason(), nullptr);
}

}  // namespace
}  // namespace korven
