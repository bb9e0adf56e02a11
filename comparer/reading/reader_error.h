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
};

// The message of a code from -1 to -6.
const char* readerMessage(int code);

}  // namespace korven
