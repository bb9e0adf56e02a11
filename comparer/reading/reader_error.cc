#include "comparer/reading/reader_error.h"

namespace korven {

const char* readerMessage(int code) {
  static const char* const messages[] = {
      "Unexpected end-of-file",           "Maximum directory count exceeded",
      "Lines in directory exceeds limit", "Nested comment",
      "Missing #ENDCOMMENT directive",    "Unexpected #ENDCOMMENT directive",
  };
  return code <= -1 && code >= -6 ? messages[-code - 1] : "";
}

}  // namespace korven
