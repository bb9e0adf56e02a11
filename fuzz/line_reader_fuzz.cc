// The line reader on any bytes: pieces never exceed the capacity, no line holds a line end or
// a carriage return, and the lines put together again, NUL bytes and all, are the input up to
// its first Ctrl-Z.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "comparer/reading/input_file.h"
#include "comparer/reading/memory_disk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t capacity = 2 + data[0] % 140;
  korven::MemoryDisk disk;
  disk.files["in"].assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string expected;
  for (char c : disk.files["in"]) {
    if (c == 26) break;
    if (c != '\r') expected += c;
  }
  auto reader = std::make_unique<korven::InputFile>(disk);
  korven::InputFile& input = *reader;
  if (!input.open("in")) abort();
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
  input.close();
  bool unended = !expected.empty() && expected.back() != '\n';
  if (joined != expected && !(unended && joined == expected + "\n")) abort();
  return 0;
}
