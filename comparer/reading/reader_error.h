// The failures of reading an index, and their messages.
#pragma once

#include <string_view>

namespace korven {

class InputFile;

enum ReaderError : int {
  UnexpectedEndOfFile = -1,
  TooManyDirectories = -2,
  TooManyLines = -3,
  NestedComment = -4,
  MissingEndComment = -5,
  UnexpectedEndComment = -6,
  // A read of the file itself failed: no fault of the index, so no message of its own; the
  // driver reports it as a read error when it closes the files.
  ReadFailure = -7,
};

// The message of a code from -1 to -6.
const char* readerMessage(int code);

// The reason shown after a failed open, read or write: the system's text for the error number,
// or the text of one of the reader's own refusals (InputFile::kNotRegularFile, kChanged).
const char* failureReason(int errorNumber);
// The reason an input failed: that of its error number, or, for a damaged compressed index
// (InputFile::kDamaged), the decompressor's. Valid until the input is opened again.
std::string_view failureReason(const InputFile& input);

}  // namespace korven
