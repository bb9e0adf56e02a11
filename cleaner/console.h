// The cleaner's standard output and standard input. Output is buffered and flushed
// before every read of the input, so that a question stands on the screen when the
// answer is awaited. On a terminal, control characters (of a name typed or found) are
// shown as '?', so that no name can send the terminal a command.
#pragma once

#include <cstdint>
#include <string_view>

#include "cleaner/disk.h"
#include "cleaner/line_writer.h"

namespace korsweep {

class Console {
 public:
  static constexpr int kEndOfInput = -1;

  explicit Console(Disk& disk);

  void write(std::string_view text);
  void writeNumber(std::uint64_t number);
  void endLine() {
    output_.endLine();
    lineOpen_ = false;
  }
  void writeLine(std::string_view text) {
    write(text);
    endLine();
  }
  // Whether text stands on the current line.
  bool lineOpen() const { return lineOpen_; }
  void flush() { output_.flush(); }
  // Whether a write of standard output has failed.
  bool failed() const { return output_.failed(); }

  // The next character of standard input, or kEndOfInput at its end or on an error.
  int readChar();

 private:
  static constexpr std::size_t kBufferSize = 4096;

  Disk& disk_;
  LineWriter output_;
  bool terminal_;
  bool lineOpen_ = false;
};

}  // namespace korsweep
