// Splitting a terminated line into tokens: maximal runs of characters other than the
// TokenDelimiters, leading delimiters skipped.
#pragma once

#include <cstddef>

#include "comparer/reading/markup.h"

namespace korven {

struct Token {
  const char* text = nullptr;
  size_t length = 0;  // 0 when there is no token

  explicit operator bool() const { return length != 0; }
};

inline Token firstToken(const char* text) {
  while (*text != '\0' && isTokenDelimiter(*text)) ++text;
  const char* end = text;
  while (*end != '\0' && !isTokenDelimiter(*end)) ++end;
  return {text, static_cast<size_t>(end - text)};
}

inline Token nextToken(const Token& token) {
  return firstToken(token.text + token.length);
}

// Whole-token comparison, ignoring case.
inline bool isWord(const Token& token, const char* word, size_t length) {
  return token.length == length && equalsIgnoringCase(token.text, word, length);
}

}  // namespace korven
