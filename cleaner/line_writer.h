// Buffered output of lines. A failed write is remembered, and everything after it is
// dropped, so that the caller can check once at the end.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "cleaner/disk.h"
#include "cleaner/line_end.h"

namespace korsweep {

class LineWriter {
 public:
  static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 16;

  LineWriter(Disk& disk, int handle, LineEnd lineEnd, std::size_t bufferSize = kDefaultBufferSize);

  // Text of half the buffer or more is written straight from where it stands.
  void write(std::string_view text);
  void endLine();
  void writeLine(std::string_view text) {
    write(text);
    endLine();
  }

  // False once any write has failed.
  bool flush();
  // Flushes and closes the handle; false if either failed. The handle is closed in any case.
  bool close();
  bool failed() const { return failed_; }
  // The error number of the failed write, 0 before one.
  int error() const { return error_; }
  std::string_view lineEnd() const { return lineEnd_; }
  // For a style that is only known once the first line has been read.
  void setLineEnd(LineEnd lineEnd);

 private:
  void writeThrough(const char* data, std::size_t size);

  Disk& disk_;
  int handle_;
  std::string_view lineEnd_;
  std::size_t size_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace korsweep
