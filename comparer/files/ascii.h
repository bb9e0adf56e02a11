// The byte rules of an index's text that every floor reads by: what separates tokens, and the
// letters that have a case. Only a to z fold; bytes above 127 stay as they are.
#pragma once

namespace korven {

// Space, tab, line feed, vertical tab, form feed and carriage return.
inline bool isTokenDelimiter(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

inline char toUpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

}  // namespace korven
