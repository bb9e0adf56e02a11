#include "comparer/files/wide_scan.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace korven {

namespace {

constexpr char kCtrlZ = 26;

// Whether the word stands at text, ignoring the case of the text.
bool matchesAt(const char* text, const char* upperWord, size_t wordLength) {
  for (size_t i = 0; i < wordLength; ++i) {
    if (toUpperAscii(text[i]) != upperWord[i]) return false;
  }
  return true;
}

// The candidates in bits: the places from `from` on that hold the word's first two characters in
// either case. The first of them, up to last, where the whole word stands; or kNotFound.
size_t firstMatch(const char* text, size_t from, unsigned long long found, size_t last,
                  const char* upperWord, size_t wordLength) {
  for (; found != 0; found &= found - 1) {
    size_t candidate = from + static_cast<size_t>(__builtin_ctzll(found));
    if (candidate > last) break;
    if (matchesAt(text + candidate, upperWord, wordLength)) return candidate;
  }
  return kNotFound;
}

// Byte by byte: the reference the wide forms are held against, and what they end with.
namespace plain {

const char* findLineSpecial(const char* at, const char* limit) {
  for (; at < limit && *at != '\n' && *at != '\r' && *at != kCtrlZ; ++at) {
  }
  return at;
}

size_t findIgnoringCase(const char* text, size_t length, const char* upperWord, size_t wordLength) {
  for (size_t at = 0; at + wordLength <= length; ++at) {
    if (matchesAt(text + at, upperWord, wordLength)) return at;
  }
  return kNotFound;
}

TokenBounds findFirstToken(const char* text, const char* end) {
  while (text < end && isTokenDelimiter(*text)) ++text;
  const char* stop = text;
  while (stop < end && !isTokenDelimiter(*stop)) ++stop;
  return {text, stop};
}

}  // namespace plain

#if defined(__SSE2__)

// 16 bytes at a time: every x86-64 processor has these.
namespace sse2 {

constexpr size_t kWidth = 16;
using wide::load16;

unsigned bitsOf(__m128i matches) {
  return static_cast<unsigned>(_mm_movemask_epi8(matches));
}

using wide::delimiterBits;

// The first byte from at on whose bit in wanted(bytes) is set, or end. The text that at lies in
// holds at least 16 bytes before end, so the last 16 can always be loaded.
template <typename Wanted>
const char* findWide(const char* at, const char* end, Wanted wanted) {
  for (; end - at >= static_cast<ptrdiff_t>(kWidth); at += kWidth) {
    if (unsigned found = wanted(load16(at))) return at + __builtin_ctz(found);
  }
  if (at == end) return end;
  const char* last = end - kWidth;
  unsigned found = wanted(load16(last)) >> (at - last);
  return found != 0 ? at + __builtin_ctz(found) : end;
}

// The text holds at least 16 bytes.
TokenBounds findFirstToken(const char* text, const char* end) {
  // Most lines begin with their first token.
  const char* start = !isTokenDelimiter(*text) ? text : findWide(text, end, [](__m128i bytes) {
    return ~delimiterBits(bytes) & 0xffffu;
  });
  return {start, findWide(start, end, delimiterBits)};
}

inline const char* findLineSpecial(const char* at, const char* limit) {
  for (; limit - at >= static_cast<ptrdiff_t>(kWidth); at += kWidth) {
    __m128i bytes = load16(at);
    unsigned found = bitsOf(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))),
                                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kCtrlZ))));
    if (found != 0) return at + __builtin_ctz(found);
  }
  return plain::findLineSpecial(at, limit);
}

// The places from `from` that hold the word's first two characters in either case, in bits:
// (c | 0x20) folds a letter and maps no other byte onto it. Each block looks at 16 places and the
// byte after the last; length is more than 16.
size_t findInLong(const char* text, size_t length, const char* upperWord, size_t wordLength) {
  size_t last = length - wordLength;
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i first = _mm_set1_epi8(static_cast<char>(upperWord[0] | 0x20));
  const __m128i second = _mm_set1_epi8(static_cast<char>(upperWord[1] | 0x20));
  auto candidates = [&](size_t from) {
    __m128i here = _mm_or_si128(load16(text + from), caseBit);
    __m128i next = _mm_or_si128(load16(text + from + 1), caseBit);
    return bitsOf(_mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second)));
  };
  size_t at = 0;
  for (; at + kWidth < length && at <= last; at += kWidth) {
    size_t found = firstMatch(text, at, candidates(at), last, upperWord, wordLength);
    if (found != kNotFound) return found;
  }
  if (at > last) return kNotFound;
  // The places left, in the last block that fits, without those already looked at.
  size_t from = length - kWidth - 1;
  unsigned found = candidates(from) >> (at - from) << (at - from);
  return firstMatch(text, from, found, last, upperWord, wordLength);
}

size_t findIgnoringCase(const char* text, size_t length, const char* upperWord, size_t wordLength) {
  if (length < wordLength) return kNotFound;
  if (length > kWidth) return findInLong(text, length, upperWord, wordLength);
  return plain::findIgnoringCase(text, length, upperWord, wordLength);
}

}  // namespace sse2

// 32 bytes at a time, on the processors that have AVX2.
namespace avx2 {

constexpr size_t kWidth = 32;

__attribute__((target("avx2"))) inline __m256i load32(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

__attribute__((target("avx2"))) inline unsigned bitsOf(__m256i matches) {
  return static_cast<unsigned>(_mm256_movemask_epi8(matches));
}

// The bytes the line specials are told by, 32 of each, read from memory by the compares
// themselves, so that a call sets up no registers: most calls look at a block or two. The
// compiler, which knows the bytes, would build them in registers again at every call; the
// empty asm hides where the table lies.
struct alignas(32) LineSpecialBytes {
  char fold[32];       // 0x10: or-ed onto the text
  char feedOrEnd[32];  // 0x1a: a line feed or a Ctrl-Z with the fold
  char carriage[32];   // a carriage return
};

constexpr LineSpecialBytes kLineSpecialBytes = {
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
     0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
     0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10},
    {0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a,
     0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a,
     0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a, 0x1a},
    {'\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r',
     '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r',
     '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r'}};

__attribute__((target("avx2"))) inline __m256i constant32(const char* bytes) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}

// The line specials of 32 bytes: (b | 0x10) == 0x1a holds for a line feed and a Ctrl-Z only.
__attribute__((target("avx2"))) inline __m256i lineSpecials(const LineSpecialBytes& table,
                                                            const char* at) {
  __m256i bytes = load32(at);
  __m256i feedOrEnd = _mm256_cmpeq_epi8(_mm256_or_si256(bytes, constant32(table.fold)),
                                        constant32(table.feedOrEnd));
  return _mm256_or_si256(feedOrEnd, _mm256_cmpeq_epi8(bytes, constant32(table.carriage)));
}

// 64 bytes a step, as most index lines are longer than 32; the steps counted against the last
// place one can start, so that the loop keeps one compare.
__attribute__((target("avx2"))) const char* findLineSpecial(const char* at, const char* limit) {
  const LineSpecialBytes* table = &kLineSpecialBytes;
  asm("" : "+r"(table));
  if (limit - at >= 2 * static_cast<ptrdiff_t>(kWidth)) {
    const char* lastStep = limit - 2 * kWidth;
    do {
      __m256i low = lineSpecials(*table, at);
      __m256i high = lineSpecials(*table, at + kWidth);
      __m256i any = _mm256_or_si256(low, high);
      if (!_mm256_testz_si256(any, any)) {
        if (unsigned found = bitsOf(low)) return at + __builtin_ctz(found);
        return at + kWidth + __builtin_ctz(bitsOf(high));
      }
      at += 2 * kWidth;
    } while (at <= lastStep);
  }
  if (limit - at >= static_cast<ptrdiff_t>(kWidth)) {
    if (unsigned found = bitsOf(lineSpecials(*table, at))) return at + __builtin_ctz(found);
    at += kWidth;
  }
  return sse2::findLineSpecial(at, limit);
}

__attribute__((target("avx2"))) inline uint64_t specialBits64(const LineSpecialBytes& table,
                                                              const char* at) {
  return uint64_t{bitsOf(lineSpecials(table, at))} |
         uint64_t{bitsOf(lineSpecials(table, at + kWidth))} << 32;
}

// 128 bytes a step, the line end's place picked from the two halves' masks by a conditional move;
// what is left, as findLineSpecial.
__attribute__((target("avx2,bmi"))) const char* findFarLineSpecial(const char* at,
                                                                   const char* limit) {
  const LineSpecialBytes* table = &kLineSpecialBytes;
  asm("" : "+r"(table));
  while (limit - at >= 4 * static_cast<ptrdiff_t>(kWidth)) {
    uint64_t low = specialBits64(*table, at);
    uint64_t high = specialBits64(*table, at + 2 * kWidth);
    if ((low | high) != 0) {
      uint64_t inLow = _tzcnt_u64(low);
      uint64_t inHigh = 64 + _tzcnt_u64(high);
      return at + (low != 0 ? inLow : inHigh);
    }
    at += 4 * kWidth;
  }
  return findLineSpecial(at, limit);
}

// As sse2::findInLong with blocks of 32, but the candidates are the places that hold the word's
// first and last characters, which fewer places of a text hold than its first two; length is at
// least 32 more than the word's length.
__attribute__((target("avx2"))) size_t findInLong(const char* text, size_t length,
                                                  const char* upperWord, size_t wordLength) {
  size_t last = length - wordLength;
  size_t reach = wordLength - 1;  // from a candidate to its last character
  const __m256i caseBit = _mm256_set1_epi8(0x20);
  const __m256i first = _mm256_set1_epi8(static_cast<char>(upperWord[0] | 0x20));
  const __m256i final = _mm256_set1_epi8(static_cast<char>(upperWord[reach] | 0x20));
  auto candidates = [&](size_t from) __attribute__((target("avx2"))) {
    __m256i here = _mm256_or_si256(load32(text + from), caseBit);
    __m256i end = _mm256_or_si256(load32(text + from + reach), caseBit);
    return bitsOf(_mm256_and_si256(_mm256_cmpeq_epi8(here, first), _mm256_cmpeq_epi8(end, final)));
  };
  size_t at = 0;
  // Two blocks a step while they fit, as most lines are longer than one.
  for (; at + 2 * kWidth + reach <= length; at += 2 * kWidth) {
    unsigned long long found =
        candidates(at) | static_cast<unsigned long long>(candidates(at + kWidth)) << kWidth;
    if (found == 0) continue;
    size_t match = firstMatch(text, at, found, last, upperWord, wordLength);
    if (match != kNotFound) return match;
  }
  for (; at + kWidth + reach <= length; at += kWidth) {
    unsigned found = candidates(at);
    if (found == 0) continue;
    size_t match = firstMatch(text, at, found, last, upperWord, wordLength);
    if (match != kNotFound) return match;
  }
  if (at > last) return kNotFound;
  // The places left, in the last block that fits, without those already looked at.
  size_t from = length - kWidth - reach;
  unsigned found = candidates(from) >> (at - from) << (at - from);
  if (found == 0) return kNotFound;
  return firstMatch(text, from, found, last, upperWord, wordLength);
}

__attribute__((target("avx2"))) size_t findIgnoringCase(const char* text, size_t length,
                                                        const char* upperWord, size_t wordLength) {
  if (length < wordLength) return kNotFound;
  if (length >= kWidth + wordLength) return findInLong(text, length, upperWord, wordLength);
  return sse2::findIgnoringCase(text, length, upperWord, wordLength);
}

}  // namespace avx2

bool hasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

#endif

}  // namespace

WideScan scanOfWidth(ScanWidth width) {
#if defined(__SSE2__)
  if (width == ScanWidth::Avx2 && hasAvx2()) {
    return {ScanWidth::Avx2, avx2::findLineSpecial, avx2::findFarLineSpecial,
            avx2::findIgnoringCase};
  }
  if (width != ScanWidth::Plain) {
    return {ScanWidth::Sse2, sse2::findLineSpecial, sse2::findLineSpecial, sse2::findIgnoringCase};
  }
#endif
  return {ScanWidth::Plain, plain::findLineSpecial, plain::findLineSpecial,
          plain::findIgnoringCase};
}

WideScan widestScan() {
  return scanOfWidth(ScanWidth::Avx2);
}

TokenBounds findFirstToken(const char* text, const char* end) {
#if defined(__SSE2__)
  if (end - text >= static_cast<ptrdiff_t>(sse2::kWidth)) return sse2::findFirstToken(text, end);
#endif
  return plain::findFirstToken(text, end);
}

// The text from text + 16 on; as the whole holds 16 bytes or more, the last 16 can be loaded.
const char* findEitherByteAfter16(const char* text, const char* end, char a, char b) {
  text += 16;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(a);
  const __m128i second = _mm_set1_epi8(b);
  return sse2::findWide(text, end, [&](__m128i bytes) {
    return sse2::bitsOf(_mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second)));
  });
#else
  while (text < end && *text != a && *text != b) ++text;
  return text;
#endif
}

uint64_t delimiterMask(const char* text, size_t length) {
#if defined(__SSE2__)
  // Most lines hold 64 bytes or more: loaded where they stand.
  if (length >= 64) {
    uint64_t mask = 0;
    for (size_t at = 0; at < 64; at += sse2::kWidth) {
      mask |= static_cast<uint64_t>(wide::delimiterBits(wide::load16(text + at))) << at;
    }
    return mask;
  }
#endif
  // A copy of the first 64 bytes with blanks after them, so that every load stays within it.
  char window[64];
  size_t copied = length < sizeof window ? length : sizeof window;
  std::memcpy(window, text, copied);
  std::memset(window + copied, ' ', sizeof window - copied);
  uint64_t mask = 0;
#if defined(__SSE2__)
  for (size_t at = 0; at < sizeof window; at += sse2::kWidth) {
    mask |= static_cast<uint64_t>(wide::delimiterBits(wide::load16(window + at))) << at;
  }
#else
  for (size_t at = 0; at < sizeof window; ++at) {
    if (isTokenDelimiter(window[at])) mask |= uint64_t{1} << at;
  }
#endif
  return mask;
}

void copyUpper(char* to, const char* from, size_t length, const char* limit) {
  size_t at = 0;
#if defined(__SSE2__)
  using wide::load16, wide::store16, wide::upper16;
  if (length >= sse2::kWidth) {
    for (; at + sse2::kWidth <= length; at += sse2::kWidth) {
      store16(to + at, upper16(load16(from + at)));
    }
    // The last bytes once more, in a block that ends with them.
    if (at != length) {
      store16(to + length - sse2::kWidth, upper16(load16(from + length - sse2::kWidth)));
    }
    at = length;
  } else if (limit - from >= static_cast<ptrdiff_t>(sse2::kWidth)) {
    store16(to, upper16(load16(from)));  // the NUL below ends the copy
    at = length;
  }
#else
  (void)limit;
#endif
  for (; at < length; ++at) to[at] = toUpperAscii(from[at]);
  to[length] = '\0';
}

}  // namespace korven
