// A hash of whole names and paths, eight bytes at a time: a listing's names are often long.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace korven {

inline uint64_t hashBytes(std::string_view bytes) {
  uint64_t h = bytes.size();
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    h = (h ^ word) * 0x9e3779b97f4a7c15u;
    h ^= h >> 29;
  }
  uint64_t last = 0;
  if (at != bytes.size()) std::memcpy(&last, bytes.data() + at, bytes.size() - at);
  h = (h ^ last) * 0x9e3779b97f4a7c15u;
  return h ^ (h >> 32);
}

}  // namespace korven
