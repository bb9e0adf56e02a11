// Case is ignored for the ASCII letters a to z and for nothing else, whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace korsweep {

constexpr char toUpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline void toUpperAscii(std::string& text) {
  for (char& c : text) c = toUpperAscii(c);
}

// `upper` is written in capitals.
constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view upper) {
  if (text.size() < upper.size()) return false;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (toUpperAscii(text[i]) != upper[i]) return false;
  }
  return true;
}

constexpr bool equalsIgnoringCase(std::string_view text, std::string_view upper) {
  return text.size() == upper.size() && startsWithIgnoringCase(text, upper);
}

}  // namespace korsweep
