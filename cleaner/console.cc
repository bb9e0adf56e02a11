#include "cleaner/console.h"

#include <charconv>

namespace korsweep {

Console::Console(Disk& disk)
    : disk_(disk),
      output_(disk, disk.standardOutput(), LineEnd::Lf, kBufferSize),
      terminal_(disk.isTerminal(disk.standardOutput())) {}

void Console::write(std::string_view text) {
  if (!text.empty()) lineOpen_ = text.back() != '\n';
  if (!terminal_) return output_.write(text);
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != 0x7f) continue;
    output_.write(text.substr(start, i - start));
    output_.write("?");
    start = i + 1;
  }
  output_.write(text.substr(start));
}

void Console::writeNumber(std::uint64_t number) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, number);
  write(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

// One character per read, so that nothing typed after the answer is taken from the input.
int Console::readChar() {
  flush();
  char c;
  if (disk_.read(disk_.standardInput(), &c, 1) != 1) return kEndOfInput;
  return static_cast<unsigned char>(c);
}

}  // namespace korsweep
