// A buffered text output. Every failure of a write, flush or close is remembered and reported
// by close(), so a run never takes a half-written file for a good one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "comparer/reading/disk.h"

namespace korven {

class OutputFile {
 public:
  explicit OutputFile(Disk& disk) : disk_(disk) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { close(); }

  bool create(const char* name);
  // Binds to a handle that this object does not own (standard output).
  void attach(int handle);
  // A sink that takes every write and keeps nothing.
  void discard();
  void useBareLineFeeds(bool bare) { lineEnd_ = bare ? "\n" : "\r\n"; }

  void write(std::string_view text);
  void write(char c);
  // For a terminal: control characters of the text written, all but the line feed, are shown
  // as '?', so that no name can send the terminal a command of its own.
  void showControlsAsQuestionMarks() { masking_ = true; }
  // Written as it stands, also on a terminal: the console's own escape sequences.
  void writeControl(std::string_view text);
  // Puts text ahead of everything not yet written out.
  void writeAhead(std::string_view text);
  void writeNumber(uint64_t number);
  void endLine() { write(lineEnd_); }
  void writeLine(std::string_view text) {
    write(text);
    endLine();
  }

  bool flush();
  // Flushes and closes; false if any write, flush or close of this file failed.
  bool close();
  bool failed() const { return failed_; }
  // The error number of the first failure.
  int errorNumber() const { return errorNumber_; }
  bool isOpen() const { return handle_ >= 0 || discarding_; }
  // Whether the created file is a regular one, which alone may be deleted after a failure.
  bool isRegularFile() const { return regular_; }

 private:
  static constexpr size_t kBufferSize = 1 << 16;

  void writeMasked(std::string_view text);
  void writeAll(const char* data, size_t size);
  void fail();

  Disk& disk_;
  int handle_ = -1;
  bool owned_ = false;
  bool discarding_ = false;
  bool regular_ = false;
  bool failed_ = false;
  bool masking_ = false;
  int errorNumber_ = 0;
  std::string_view lineEnd_ = "\r\n";
  size_t used_ = 0;
  char buffer_[kBufferSize];
};

}  // namespace korven
