// Splitting a line into tokens: maximal runs of characters other than the TokenDelimiters,
// leading delimiters skipped. Lines are bounded by their length, so a NUL is a character of a
// token like any other.
#pragma once

#include <cstddef>

#include "comparer/reading/markup.h"

namespace korven {

struct Token {
  const char* text = nullptr;
  size_t length = 0;  // 0 when there is no token

  explicit operator bool() const { return length != 0; }
};

// The first token of the text from text up to end.
inline Token firstToken(const char* text, const char* end) {
  while (text < end && isTokenDelimiter(*text)) ++text;
  const char* stop = text;
  while (stop < end && !isTokenDelimiter(*stop)) ++stop;
  return {text, static_cast<size_t>(stop - text)};
}

inline Token nextToken(const Token& token, const char* end) {
  return firstToken(token.text + token.length, end);
}

// Whole-token comparison, ignoring case.
inline bool isWord(const Token& token, const char* word, size_t length) {
  return token.length == length && equalsIgnoringCase(token.text, word, length);
}

}  // namespace korven
