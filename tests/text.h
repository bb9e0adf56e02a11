// Text helpers that the tests and fuzz targets of both programs share.
#pragma once

#include <string>

namespace harness {

inline bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A file name as the comparer's messages show it: its letters a to z upper-cased.
inline std::string shown(std::string name) {
  for (char& c : name) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return name;
}

}  // namespace harness
