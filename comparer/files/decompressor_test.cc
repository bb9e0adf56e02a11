#include "comparer/files/decompressor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comparer/files/input_file.h"
#include "comparer/files/memory_disk.h"
#include "comparer/files/wide_scan.h"
#include "tests/compressing.h"

namespace korven {
namespace {

using harness::compressed;
using harness::gzipped;
using harness::Packing;
using Operation = MemoryDisk::Operation;
using namespace std::string_literals;

const std::string kBlock = "\x31\x41\x59\x26\x53\x59"s;
const std::string kEmptyEnd = "\x17\x72\x45\x38\x50\x90"s;

TEST(Decompressor, RecognisedByTheFirstBytesOnly) {
  struct Case {
    std::string bytes;
    Compression compression;
    bool mayBegin;  // when these are all the file holds so far
  };
  const Case cases[] = {
      {"\x1f\x8b"s, Compression::Gzip, false},
      {"\x1f\x8b\x08rest"s, Compression::Gzip, false},
      {"\x1f\x9d\x90"s, Compression::Compress, false},
      {"\x1f"s, Compression::None, true},
      {"\x1f\x8c"s, Compression::None, false},
      {"\xfd\x37\x7a\x58\x5a\x00\x00"s, Compression::Xz, false},
      {"\xfd\x37\x7a\x58\x5a"s, Compression::None, true},
      {"\xfd\x37\x7a\x58\x5a\x01"s, Compression::None, false},
      {"\x28\xb5\x2f\xfd\x24"s, Compression::Zstd, false},
      {"\x28\xb5\x2f"s, Compression::None, true},
      {"\x04\x22\x4d\x18"s, Compression::Lz4, false},
      {"\x02\x21\x4c\x18"s, Compression::None, false},  // another lz4 framing: not listed
      {"BZh9" + kBlock, Compression::Bzip2, false},
      {"BZh1" + kEmptyEnd + "\0\0\0\0"s, Compression::Bzip2, false},
      {"BZh9" + kBlock.substr(0, 5), Compression::None, true},
      {"BZh0" + kBlock, Compression::None, false},
      {"BZh" + kBlock, Compression::None, false},
      {"BZh9" + kBlock.substr(0, 5) + "X", Compression::None, false},
      {"BZh9 is the name of a directory\r\n", Compression::None, false},
      {"BZ", Compression::None, true},
      {"Directory /pub\r\n", Compression::None, false},
      {"", Compression::None, true},
      {"\x1a\x1f\x8b"s, Compression::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(compressionOf(c.bytes), c.compression);
    EXPECT_EQ(mayBeginSignature(c.bytes), c.mayBegin);
  }
}

struct Opened {
  std::unique_ptr<MemoryDisk> disk = std::make_unique<MemoryDisk>();
  std::unique_ptr<InputFile> input = std::make_unique<InputFile>(*disk, widestScan());
  bool good = false;
};

Opened openIndex(const std::string& content, size_t readSize = 4096,
                 InputFile::Opening opening = InputFile::Opening::Index) {
  Opened opened;
  opened.disk->files["in"] = content;
  opened.disk->readSize = readSize;
  opened.good = opened.input->open("in", opening);
  return opened;
}

// Everything the reader hands out, line by line, as it reads a plain file: "|" ends a line.
std::string readAll(InputFile& input) {
  std::string text;
  std::string_view line;
  while (input.readLine(line)) text.append(line).append("|");
  return text;
}

// The text through the copy reads as the same text does from a plain file: lines, positions,
// line numbers, the first line end, a Ctrl-Z; the compressed file is opened once.
TEST(Decompressor, EachCompressionReadsAsItsText) {
  std::string big;
  for (int i = 0; big.size() < 3 * 1024 * 1024; ++i) {
    big += "FILE" + std::to_string(i) + ".ZIP  " + std::to_string(i * 7) + "  a description\r\n";
  }
  const std::string texts[] = {
      "",
      "Directory a\nx.zip 1\n",
      "Directory a\r\nx.zip 1\r\nlast",
      "Directory a\r\nx.zip 1\r\n\x1a"s + "after the end\n",
      big,
  };
  for (Packing packing : harness::kPackings) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(harness::packingName(packing)) + " of " +
                   std::to_string(text.size()) + " bytes");
      Opened plain = openIndex(text);
      // Few bytes a read, so that a signature takes several.
      Opened packed = openIndex(compressed(text, packing), text.size() > 100 ? 65536 : 3);
      ASSERT_TRUE(packed.good) << packed.input->damage();
      EXPECT_EQ(packed.input->firstLineEndIsBare(), plain.input->firstLineEndIsBare());
      EXPECT_EQ(readAll(*packed.input), readAll(*plain.input));
      EXPECT_EQ(packed.input->position(), plain.input->position());
      int64_t middle = static_cast<int64_t>(text.size() / 2);
      EXPECT_EQ(packed.input->lineNumberAt(middle), plain.input->lineNumberAt(middle));
      int opens = 0;
      for (const auto& [operation, name] : packed.disk->trace)
        opens += operation == Operation::Open;
      EXPECT_EQ(opens, 1);
      packed.input->close();
      EXPECT_EQ(packed.disk->files.size(), 1u) << "the copy is gone with its handle";
    }
  }
}

// Only the compression is undone: a compressed text inside is read as its bytes.
TEST(Decompressor, WhatTheStreamHoldsIsNotLookedInto) {
  for (Packing packing : harness::kPackings) {
    for (Packing within : {Packing::Gzip, Packing::Bzip2, packing}) {
      SCOPED_TRACE(std::string(harness::packingName(within)) + " in " +
                   harness::packingName(packing));
      std::string text = compressed("Directory a\nx.zip 1\n", within);
      Opened packed = openIndex(compressed(text, packing));
      ASSERT_TRUE(packed.good) << packed.input->damage();
      Opened plain = openIndex(text, 4096, InputFile::Opening::AsItStands);
      EXPECT_EQ(readAll(*packed.input), readAll(*plain.input));
    }
  }
}

// A gzip file of several members reads whole; zero bytes after the last one are padding, and
// anything else there, or a member whose check fails, is damage with zlib's reason.
TEST(Decompressor, GzipMembersPaddingAndChecks) {
  const std::string first = gzipped("Directory a\nx.zip 1\n");
  const std::string second = gzipped("Directory b\ny.zip 2\n");
  std::string badCrc = first;
  badCrc[badCrc.size() - 8] ^= 1;
  std::string badLength = first;
  badLength[badLength.size() - 4] ^= 1;
  std::string badFlags = first;
  badFlags[3] = '\x20';  // a reserved flag
  struct Case {
    const char* what;
    std::string file;
    std::string text;  // or, when damaged, the reason
    bool damaged;
  };
  const Case cases[] = {
      {"two members", first + second, "Directory a\nx.zip 1\nDirectory b\ny.zip 2\n", false},
      {"zero padding", first + std::string(1000, '\0'), "Directory a\nx.zip 1\n", false},
      {"padding after two", first + second + std::string(3, '\0'),
       "Directory a\nx.zip 1\nDirectory b\ny.zip 2\n", false},
      {"an empty member", gzipped(""), "", false},
      {"garbage after", first + "garbage", "incorrect header check", true},
      {"garbage after padding", first + std::string(10, '\0') + "x",
       "damaged or cut short compressed data", true},
      {"a member after padding", first + std::string(10, '\0') + second,
       "damaged or cut short compressed data", true},
      {"a second member cut short", first + second.substr(0, second.size() - 3),
       "damaged or cut short compressed data", true},
      {"cut short", first.substr(0, first.size() - 1), "damaged or cut short compressed data",
       true},
      {"the magic alone", "\x1f\x8b"s, "damaged or cut short compressed data", true},
      {"crc", badCrc, "incorrect data check", true},
      {"length", badLength, "incorrect length check", true},
      {"flags", badFlags, "unknown header flags set", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Opened packed = openIndex(c.file, 7);
    EXPECT_EQ(packed.good, !c.damaged);
    if (c.damaged) {
      EXPECT_EQ(packed.input->errorNumber(), InputFile::kDamaged);
      EXPECT_EQ(packed.input->damage(), c.text);
    } else {
      std::string text;
      for (int ch; (ch = packed.input->readByte()) >= 0;) text += static_cast<char>(ch);
      EXPECT_EQ(text, c.text);
    }
    packed.input->close();
    EXPECT_EQ(packed.disk->files.size(), 1u);
  }
}

// A stream cut short or damaged is refused with the decompressor's reason, never read as a
// shorter text; compress carries no check, so only codes that go wrong show.
TEST(Decompressor, CutOrDamagedStreamsAreRefused) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "file" + std::to_string(i) + ".zip " + "\r\n";
  for (Packing packing : harness::kPackings) {
    const std::string whole = compressed(text, packing);
    std::string damaged = whole;
    for (size_t at = damaged.size() / 2; at < damaged.size() / 2 + 8; ++at) damaged[at] ^= 0x55;
    std::vector<std::pair<std::string, std::string>> files = {{"damaged", damaged}};
    if (packing == Packing::Compress) {
      // The first code after the header can only name a byte: 511 names nothing yet.
      files = {{"bad code", whole.substr(0, 3) + "\xff\xff\xff\xff"s + whole.substr(7)}};
    } else {
      files.push_back({"cut in half", whole.substr(0, whole.size() / 2)});
      files.push_back({"cut by one byte", whole.substr(0, whole.size() - 1)});
    }
    for (const auto& [what, file] : files) {
      SCOPED_TRACE(std::string(harness::packingName(packing)) + ", " + what);
      Opened packed = openIndex(file);
      EXPECT_FALSE(packed.good);
      EXPECT_EQ(packed.input->errorNumber(), InputFile::kDamaged);
      EXPECT_FALSE(packed.input->damage().empty());
      EXPECT_EQ(packed.input->damage().find('\n'), std::string::npos);
      EXPECT_EQ(packed.disk->files.size(), 1u);
    }
  }
}

// Every operation of the open fails in turn, once and from there on: reading the compressed
// file, making the copy, writing, rewinding and first reading it, looking at the file again.
// Each is a failure of the open with the system's reason, and leaves no copy behind.
TEST(Decompressor, EveryFailureWhileMakingTheCopy) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "file" + std::to_string(i) + ".zip\r\n";
  for (Packing packing : harness::kPackings) {
    const std::string file = compressed(text, packing);
    Opened good = openIndex(file, 1024);
    ASSERT_TRUE(good.good);
    for (size_t at = 1; at <= good.disk->trace.size(); ++at) {
      for (bool fromThereOn : {false, true}) {
        SCOPED_TRACE(std::string(harness::packingName(packing)) + " at " + std::to_string(at));
        auto disk = std::make_unique<MemoryDisk>();
        disk->files["in"] = file;
        disk->readSize = 1024;
        disk->failAt(Operation::Any, at, fromThereOn);
        disk->faultError = ENOSPC;
        auto input = std::make_unique<InputFile>(*disk, widestScan());
        EXPECT_FALSE(input->open("in", InputFile::Opening::Index));
        EXPECT_EQ(input->errorNumber(), ENOSPC);
        EXPECT_EQ(disk->files.size(), 1u);
      }
    }
  }
}

// A file that changes while it is decompressed is refused: its size and time are looked at
// again when the copy is made.
TEST(Decompressor, FileChangedWhileDecompressed) {
  auto disk = std::make_unique<MemoryDisk>();
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "file" + std::to_string(i) + ".zip\r\n";
  disk->files["in"] = compressed(text, Packing::Gzip);
  disk->readSize = 256;
  int reads = 0;
  disk->beforeOperation = [&](Operation operation, const std::string& name) {
    if (name == "in" && operation == Operation::Read && ++reads == 3) disk->modified["in"] += 1;
  };
  auto input = std::make_unique<InputFile>(*disk, widestScan());
  EXPECT_FALSE(input->open("in", InputFile::Opening::Index));
  EXPECT_EQ(input->errorNumber(), InputFile::kChanged);
  EXPECT_EQ(disk->files.size(), 1u);
}

}  // namespace
}  // namespace korven
