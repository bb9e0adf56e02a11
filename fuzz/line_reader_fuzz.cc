// The line reader on any bytes, both ways of reading: whole lines hold no line feed and no
// carriage return, pieces never exceed their capacity, and the lines put together again, NUL
// bytes and all, are the input up to its first Ctrl-Z. Positions only grow. The file is read in
// short pieces, as the reader's buffer takes a large file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "comparer/files/input_file.h"
#include "comparer/files/memory_disk.h"

namespace {

std::string readWhole(korven::InputFile& input) {
  std::string joined;
  int64_t previous = -1;
  std::string_view line;
  while (input.readLine(line)) {
    if (line.find('\n') != std::string_view::npos || line.find('\r') != std::string_view::npos) {
      abort();
    }
    if (input.position() <= previous) abort();
    previous = input.position();
    joined.append(line);
    joined += '\n';
  }
  if (!line.empty()) abort();
  return joined;
}

std::string readPieces(korven::InputFile& input, size_t capacity) {
  std::string joined;
  char line[142];
  int64_t previous = -1;
  size_t length = 0;
  while (input.readLine(line, capacity, &length)) {
    if (length >= capacity || line[length] != '\0') abort();
    if (input.position() <= previous) abort();
    previous = input.position();
    // A piece that filled the buffer is continued by the next read; a shorter one ended a line.
    joined.append(line, length);
    if (length + 1 < capacity) joined += '\n';
  }
  return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool whole = data[0] >= 140;
  size_t capacity = 2 + data[0] % 140;
  korven::MemoryDisk disk;
  disk.files["in"].assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Short reads, so that buffer after buffer the line scan is chosen by the lines before.
  disk.readSize = 200 + size % 7 * 150;
  std::string expected;
  for (char c : disk.files["in"]) {
    if (c == 26) break;
    if (c != '\r') expected += c;
  }
  auto reader = std::make_unique<korven::InputFile>(disk, korven::widestScan());
  korven::InputFile& input = *reader;
  if (!input.open("in")) abort();
  std::string joined = whole ? readWhole(input) : readPieces(input, capacity);
  input.close();
  bool unended = !expected.empty() && expected.back() != '\n';
  if (joined != expected && !(unended && joined == expected + "\n")) abort();
  return 0;
}
