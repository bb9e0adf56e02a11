#include "comparer/reading/markup.h"

#include "comparer/reading/tokens.h"

namespace korven {

namespace {

// The directive test looks at no more of the line than a classifier's working copy holds.
constexpr size_t kDirectiveCopyLength = 130;

}  // namespace

// Stops at a terminator that both texts share, so neither is read past its end.
bool equalsIgnoringCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (toUpperAscii(a[i]) != toUpperAscii(b[i])) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

LineKind matchCommentDirective(const char* line) {
  if (line[0] != '#') return Blank;
  char copy[kDirectiveCopyLength + 1];
  size_t length = 0;
  for (const char* text = line + 1; length < kDirectiveCopyLength && text[length] != '\0';
       ++length) {
    copy[length] = text[length];
  }
  copy[length] = '\0';

  Token keyword = firstToken(copy);
  if (isWord(keyword, "COMMENT", 7)) {
    return isWord(nextToken(keyword), "NOCOPY", 6) ? NoCopyCommentStart : CommentStart;
  }
  if (isWord(keyword, "ENDCOMMENT", 10)) return CommentEnd;
  return Blank;
}

}  // namespace korven
