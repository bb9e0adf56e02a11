/*
 * Turns the codes and error numbers of a failed run into the text shown to the user.
 */
#include "comparer/reading/reader_error.h"

#include <cstring>
#include <string_view>

#include "comparer/files/input_file.h"

namespace korven {

const char* readerMessage(int code) {
  static const char* const messages[] = {
      "Unexpected end-of-file",           "Maximum directory count exceeded",
      "Lines in directory exceeds limit", "Nested comment",
      "Missing #ENDCOMMENT directive",    "Unexpected #ENDCOMMENT directive",
  };
  // Code -1 is entry 0, so -4 gives entry 3, "Nested comment"; codes outside the table, such as
  // ReadFailure (-7), give an empty string.
  return code <= -1 && code >= -6 ? messages[-code - 1] : "";
}

const char* failureReason(int errorNumber) {
  if (errorNumber == InputFile::kNotRegularFile) return "Not a regular file";
  if (errorNumber == InputFile::kChanged) return "file changed during the run";
  return std::strerror(errorNumber);
}

std::string_view failureReason(const InputFile& input) {
  // Tested first because the overload for plain numbers has no text for kDamaged.
  if (input.errorNumber() == InputFile::kDamaged) return input.damage();
  return failureReason(input.errorNumber());
}

}  // namespace korven
