/*
 * Compares text without regard to ASCII case and sorts lines that start with "#" into comment
 * directives or Blank.
 */
#include "comparer/reading/markup.h"

#include "comparer/reading/tokens.h"

namespace korven {

bool equalsIgnoringCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (toUpperAscii(a[i]) != toUpperAscii(b[i])) return false;
  }
  return true;
}

LineKind matchCommentDirective(std::string_view line) {
  line = ruledPart(line);
  // The "#" must be the very first character, so an indented directive is Blank.
  if (line.empty() || line[0] != '#') return Blank;
  const char* end = line.data() + line.size();
  Token keyword = firstToken(line.data() + 1, end);
  if (isWord(keyword, "COMMENT", 7)) {
    return isWord(nextToken(keyword, end), "NOCOPY", 6) ? NoCopyCommentStart : CommentStart;
  }
  if (isWord(keyword, "ENDCOMMENT", 10)) return CommentEnd;
  return Blank;
}

}  // namespace korven
