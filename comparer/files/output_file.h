// A buffered text output. Every failure of a write, flush or close is remembered and reported
// by close(), so a run never takes a half-written file for a good one. A regular output is
// written to a temporary file that takes the final name only by commit().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "comparer/files/disk.h"
#include "comparer/files/output_target.h"

namespace korven {

class OutputFile {
 public:
  explicit OutputFile(Disk& disk) : disk_(disk) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // A temporary file not committed by then is removed; a direct output is closed.
  ~OutputFile() { abandon(); }

  // Creates or empties the file of that name itself.
  bool create(const char* name);
  // Opens the output where its target says: a temporary file beside the final file, with the
  // final file's mode, access ACL and user attributes, and its owner and group where they can
  // be kept; the name itself; or the descriptor it names, which stays open.
  // 0, or the error number of the failure, after which nothing of it is left.
  int open(const OutputTarget& target);
  // Binds to a handle that this object does not own (standard output).
  void attach(int handle);
  // Writes into `other`, which goes to the same descriptor, so that the text of both arrives
  // in the order written; a failure of other's is this output's too.
  void shareWith(OutputFile& other);
  // A sink that takes every write and keeps nothing.
  void discard();
  void useBareLineFeeds(bool bare) { lineEnd_ = bare ? "\n" : "\r\n"; }

  // Text that fits in the buffer is copied there at once; the rest goes the long way.
  void write(std::string_view text) {
    if (!masking_ && handle_ >= 0 && text.size() <= kBufferSize - used_) {
      std::memcpy(buffer_ + used_, text.data(), text.size());
      used_ += text.size();
      return;
    }
    writeOther(text);
  }
  void write(char c);
  // For a terminal: control characters of the text written, all but the line feed, are shown
  // as '?', so that no name can send the terminal a command of its own.
  void showControlsAsQuestionMarks() { masking_ = true; }
  // Written as it stands, also on a terminal: the console's own escape sequences.
  void writeControl(std::string_view text);
  // Puts text ahead of everything not yet written out.
  void writeAhead(std::string_view text);
  void writeNumber(uint64_t number);
  // Both bytes of the line end are stored where there is room; the count says how many are.
  void endLine() {
    if (!masking_ && handle_ >= 0 && kBufferSize - used_ >= 2) {
      buffer_[used_] = lineEnd_.data()[0];
      buffer_[used_ + 1] = lineEnd_.data()[1];  // a NUL after a bare line feed
      used_ += lineEnd_.size();
      return;
    }
    write(lineEnd_);
  }
  void writeLine(std::string_view text) {
    write(text);
    endLine();
  }

  bool flush();
  // Flushes, for a temporary file syncs, and closes; false if any write, flush, sync or close of
  // this file failed.
  bool close();
  // After a good close(), gives the temporary file the final name and syncs its directory;
  // false, with the error number kept, when the rename fails. True for a direct output.
  bool commit();
  // Removes the temporary file that has not been committed, if any; a direct output is closed.
  void abandon();
  bool failed() const { return failed_; }
  // The error number of the first failure.
  int errorNumber() const { return errorNumber_; }
  bool isOpen() const { return handle_ >= 0 || discarding_ || shared_ != nullptr; }
  // Whether the output goes through a temporary file.
  bool throughTemporary() const { return !temporary_.empty(); }

 private:
  static constexpr size_t kBufferSize = 1 << 16;

  void writeOther(std::string_view text);
  void writeMasked(std::string_view text);
  void writeAll(const char* data, size_t size);
  void fail();
  int keepOwnerAndMode(const FileInfo& existing);
  int keepAccessRights(const std::string& replaced);
  // keep: what is buffered is written out and a temporary file synced first.
  void closeHandle(bool keep);

  Disk& disk_;
  int handle_ = -1;
  bool owned_ = false;
  bool discarding_ = false;
  OutputFile* shared_ = nullptr;
  std::string temporary_;  // until committed or abandoned
  std::string finalFile_;
  std::string directory_;
  bool failed_ = false;
  bool masking_ = false;
  int errorNumber_ = 0;
  std::string_view lineEnd_ = "\r\n";
  size_t used_ = 0;
  char buffer_[kBufferSize];
};

}  // namespace korven
