#include "cleaner/console.h"

#include <charconv>

#include "cleaner/terminal_text.h"

namespace korsweep {

Console::Console(Disk& disk)
    : disk_(disk),
      output_(disk, disk.standardOutput(), LineEnd::Lf, kBufferSize),
      terminal_(disk.isTerminal(disk.standardOutput())) {}

// On a terminal each control character is one '?'; a UTF-8 character stays whole.
void Console::write(std::string_view text) {
  if (!text.empty()) lineOpen_ = text.back() != '\n';
  if (!terminal_) return output_.write(text);
  const char* end = text.data() + text.size();
  const char* piece = text.data();
  for (const char* at = piece; at < end;) {
    std::size_t length = characterLength(at, end);
    if (isControlCharacter(at, length)) {
      output_.write(std::string_view(piece, static_cast<std::size_t>(at - piece)));
      output_.write("?");
      piece = at + length;
    }
    at += length;
  }
  output_.write(std::string_view(piece, static_cast<std::size_t>(end - piece)));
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
