// A buffered text input that keeps its own byte offset, so that telling and setting a position
// cost no system call. Lines come back with every carriage return dropped and a Ctrl-Z ending
// the input: index lines whole, whatever their length; the format file and keyboard lines in
// pieces of their buffer's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "comparer/files/disk.h"
#include "comparer/files/wide_scan.h"

namespace korven {

class InputFile {
 public:
  // Lines are found with the run's scan.
  InputFile(Disk& disk, const WideScan& scan)
      : disk_(disk),
        findLineSpecial_(scan.findLineSpecial),
        findFarLineSpecial_(scan.findFarLineSpecial),
        findUsualLineSpecial_(scan.findLineSpecial) {}
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { close(); }

  // How open() takes a file: as it stands (the format file), or as an index: a regular file
  // only, and a compressed one read as the text it holds, through a copy made at the open.
  enum class Opening { AsItStands, Index };
  // False when the file cannot be opened or its first read fails (a directory, say), or, as an
  // index, when it is no regular file or its decompression fails; errorNumber() says why.
  bool open(const char* name, Opening opening = Opening::AsItStands);
  // Reads from a handle that this object does not own (standard input), a byte at a time, so
  // that what follows the last line taken stays for the next reader.
  void attach(int handle);
  void close();
  // The disk's description of the open file now (the compressed one, not its copy); false when
  // it cannot be had.
  bool info(FileInfo& info) { return disk_.fstat(source_ >= 0 ? source_ : handle_, info); }
  // What the file was when it was opened as an index.
  const FileInfo& opened() const { return opened_; }

  // One whole line, its line end consumed and dropped. The text stays valid until the next read
  // or seek of this file. False, with an empty line, at the end of the input and from then on
  // until clearState(). The usual line, whole in the buffer with a line feed or CR LF after it,
  // is handed out here; any other by readOtherLine().
  bool readLine(std::string_view& line) {
    if (!failed_ && cursor_ != end_ && takeUsualLine(line)) return true;
    return readOtherLine(line);
  }
  // Reads at most capacity - 1 characters of one line into buffer and terminates it; the line
  // end is consumed only when it is reached. False, with nothing read, at the end of the input
  // and from then on until clearState().
  // length, when given, receives the number of characters read (a NUL is an ordinary one).
  bool readLine(char* buffer, size_t capacity, size_t* length = nullptr);
  // The next byte as stored (carriage returns included), or -1 at the end of the input.
  int readByte();
  // The byte readByte() would return next, left in place.
  int peekByte();
  // The bytes readByte() would return next, as many as the buffer holds but at most most, left
  // in place (skip() takes them); empty where readByte() would return -1.
  std::string_view peekBytes(size_t most);
  void skip(size_t count) { cursor_ += count; }

  int64_t position() const { return bufferStart_ + static_cast<int64_t>(cursor_); }
  // Does not clear the failed state, as on the streams this design was made for.
  void seek(int64_t position);
  void clearState() { failed_ = false; }
  bool failed() const { return failed_; }
  // A read or seek of the file itself failed, or the file changed under the run; never cleared.
  bool readError() const { return error_; }
  // The error number of the failure: the system's, or one of the reader's own below.
  int errorNumber() const { return errorNumber_; }
  static constexpr int kNotRegularFile = -1;
  static constexpr int kChanged = -2;  // another writer changed the file during the run
  static constexpr int kDamaged = -3;  // a compressed index that is damaged or cut short
  // The decompressor's reason, for kDamaged.
  const std::string& damage() const { return damage_; }
  // From now on the file reads as a failed one, for that reason; an earlier failure stays.
  void fail(int errorNumber);

  // The number of the line that starts at position: one more than the line feeds before it.
  // Reads the file again from its start; for error reports.
  int64_t lineNumberAt(int64_t position);
  // Whether the first line end of the file is a bare line feed; the position is kept.
  bool firstLineEndIsBare();

 private:
  static constexpr size_t kBufferSize = 1 << 17;
  static constexpr char kCtrlZ = 26;

  bool refill();
  void readOn();
  bool uncompress();
  void reset();
  // The usual line, whole in the buffer from the cursor with a line feed or CR LF after it, handed
  // out where it stands; false, with nothing taken, for any other.
  bool takeUsualLine(std::string_view& line) {
    const char* from = buffer_ + cursor_;
    const char* limit = buffer_ + end_;
    const char* stop = findUsualLineSpecial_(from, limit);
    size_t ended = 0;  // the bytes of the line end
    if (stop != limit && *stop == '\n') {
      ended = 1;
    } else if (stop + 1 < limit && *stop == '\r' && stop[1] == '\n') {
      ended = 2;
    }
    if (ended == 0) return false;
    line = std::string_view(from, static_cast<size_t>(stop - from));
    cursor_ = static_cast<size_t>(stop - buffer_) + ended;
    ++usualLines_;
    return true;
  }
  bool readOtherLine(std::string_view& line);
  bool assembleLine(std::string_view& line);

  Disk& disk_;
  const char* (*findLineSpecial_)(const char* at, const char* limit);
  // The usual lines of a buffer are looked for with the scan that suits the mean length of
  // those of the buffer before (see refill()).
  const char* (*findFarLineSpecial_)(const char* at, const char* limit);
  const char* (*findUsualLineSpecial_)(const char* at, const char* limit);
  size_t usualLines_ = 0;  // handed out from the buffer
  int handle_ = -1;
  bool owned_ = false;
  int source_ = -1;  // a compressed index, while handle_ reads its copy
  size_t readSize_ = kBufferSize;
  int64_t bufferStart_ = 0;  // file offset of buffer_[0]
  size_t cursor_ = 0;
  size_t end_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
  bool error_ = false;
  int errorNumber_ = 0;
  // A line that crosses the end of the buffer, or holds a carriage return before its end, is
  // put together here; it grows with the longest such line and is reused.
  std::string assembled_;
  FileInfo opened_;
  std::string damage_;
  char buffer_[kBufferSize];
};

}  // namespace korven
