// The cleaner's line reader on any bytes, through buffers and transfers of any size, with lines
// of any length and a read that may fail: every line comes back whole, without carriage returns
// or line feeds, in order, and the line ends' style is the first line end's; a read error hands
// out no line it cut short; a line longer than the buffer comes as a start the buffer's size and
// pieces no larger, so memory never grows with the input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cleaner/line_reader.h"
#include "cleaner/memory_disk.h"

using namespace korsweep;

namespace {

struct Model {
  std::vector<std::string> lines;
  bool bareLineFeeds = false;
};

Model model(const std::string& text) {
  Model m;
  std::string current;
  bool seenLineFeed = false;
  for (size_t i = 0; i < text.size() && text[i] != '\x1a'; ++i) {
    char c = text[i];
    if (c == '\n') {
      if (!seenLineFeed) m.bareLineFeeds = i == 0 || text[i - 1] != '\r';
      seenLineFeed = true;
      m.lines.push_back(current);
      current.clear();
      continue;
    }
    if (c != '\r') current += c;
  }
  if (!current.empty()) m.lines.push_back(current);
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  size_t bufferSize = 1 + data[0] * 2;
  std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
  // Bit 7 of the third byte: the first byte 1 stands for 70,000 copies of the byte after it.
  if (size_t at = text.find('\x01'); (data[2] & 128) && at != std::string::npos) {
    char fill = at + 1 < text.size() ? text[at + 1] : 'x';
    text.replace(at, 1, std::string(70000, fill));
  }
  unsigned failingRead = data[1] >> 4;  // 0: none
  MemoryDisk disk;
  disk.addFile("in", text);
  disk.limitTransfer(data[1] & 15);
  if (failingRead != 0) disk.failCall(MemoryDisk::Operation::Read, failingRead);
  LineReader reader(disk, disk.openForReading("in"), bufferSize);
  Model expected = model(text);
  const size_t held = std::max(bufferSize, LineReader::kMinimumBufferSize);
  bool started = true;
  if (data[2] & 1) {
    started = reader.start();
    if (!started && failingRead != 1) abort();
    // The style is known at the start when the first line end is in the first buffer.
    size_t firstLineFeed = text.substr(0, text.find('\x1a')).find('\n');
    bool known = firstLineFeed == std::string::npos || firstLineFeed < held;
    if (started && !reader.failed() && known &&
        (reader.lineEnd() == LineEnd::Lf) != expected.bareLineFeeds) {
      abort();
    }
  }
  std::vector<std::string> lines;
  LineStart line;
  while (reader.readLine(line)) {
    std::string text(line.text);
    if (!line.whole && (text.size() != held || reader.buffered().size() != 0)) abort();
    std::string_view piece;
    while (!line.whole && reader.readRest(piece)) {
      if (piece.size() > held) abort();
      text += piece;
    }
    if (text.find_first_of("\r\n") != std::string::npos) abort();
    if (!reader.failed()) lines.push_back(text);
  }
  if (reader.readLine(line)) abort();  // the end is sticky
  if (reader.failed()) {
    // Only lines read whole before the error, in order.
    if (lines.size() > expected.lines.size()) abort();
    if (!std::equal(lines.begin(), lines.end(), expected.lines.begin())) abort();
  } else if (lines != expected.lines || !started ||
             (reader.lineEnd() == LineEnd::Lf) != expected.bareLineFeeds) {
    abort();
  }
  return 0;
}
