// The failures of reading an index, and their messages.
#pragma once

namespace korven {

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

}  // namespace korven
