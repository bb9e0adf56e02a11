// The byte scans that the lines of a run go through, many bytes at a time: the line ends, the
// first token, a word in any case, a copy in capitals and the matcher's keys. Each gives exactly
// what its byte-by-byte form gives, and none reads outside the text it is given. The vector
// instructions of the comparer are all here and in wide_scan.cc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "comparer/files/ascii.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korven {

enum class ScanWidth : uint8_t { Plain, Sse2, Avx2 };

constexpr size_t kNotFound = SIZE_MAX;

// The scans of a run, chosen once when it starts and held in its state: the widest the processor
// has. Tests also make the narrower ones and the plain byte-by-byte forms, which are the
// reference: with them a run takes none of its shortcuts either, so that a whole run can be held
// against it.
struct WideScan {
  ScanWidth width;
  // The first line feed, carriage return or Ctrl-Z from at to limit, or limit.
  const char* (*findLineSpecial)(const char* at, const char* limit);
  // The same, for lines that mostly run past 64 bytes: 128 are looked at a step, with no branch
  // on which half holds the line end (one that lines of lengths on both sides would miss half
  // the time), at twice the work for a short line.
  const char* (*findFarLineSpecial)(const char* at, const char* limit);
  // The first place of the length bytes at text that holds upperWord (at least two characters,
  // in capitals), ignoring the case of a to z; or kNotFound.
  size_t (*findIgnoringCase)(const char* text, size_t length, const char* upperWord,
                             size_t wordLength);

  bool plain() const { return width == ScanWidth::Plain; }
};

// The widest scans the processor has.
WideScan widestScan();
// The scans of width, or of the widest narrower one that the processor has.
WideScan scanOfWidth(ScanWidth width);

// Where the first token of text..end begins and ends: the first run of bytes that are no token
// delimiters. Both are end when there is none.
struct TokenBounds {
  const char* begin;
  const char* end;
};
TokenBounds findFirstToken(const char* text, const char* end);

// The places of c among the 16 bytes at text, which can all be read, in bits.
inline unsigned placesIn16(const char* text, char c) {
#if defined(__SSE2__)
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
#else
  unsigned places = 0;
  for (unsigned i = 0; i < 16; ++i) places |= static_cast<unsigned>(text[i] == c) << i;
  return places;
#endif
}

// The places of a or b among the 16 bytes at text, which can all be read, in bits.
inline unsigned placesOfEitherIn16(const char* text, char a, char b) {
#if defined(__SSE2__)
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
      _mm_cmpeq_epi8(bytes, _mm_set1_epi8(a)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b)))));
#else
  unsigned places = 0;
  for (unsigned i = 0; i < 16; ++i)
    places |= static_cast<unsigned>(text[i] == a || text[i] == b) << i;
  return places;
#endif
}

// findEitherByte past the first 16 bytes of text, which hold neither.
const char* findEitherByteAfter16(const char* text, const char* end, char a, char b);

// The first byte of text..end that is a or b, or end. Inline, as the first 16 bytes usually hold
// the one looked for.
inline const char* findEitherByte(const char* text, const char* end, char a, char b) {
#if defined(__SSE2__)
  if (end - text >= 16) {
    if (unsigned found = placesOfEitherIn16(text, a, b); found != 0)
      return text + __builtin_ctz(found);
    return findEitherByteAfter16(text, end, a, b);
  }
#endif
  while (text < end && *text != a && *text != b) ++text;
  return text;
}

// Bit i set where byte i of the text is a token delimiter, for its first 64 bytes; the bits past
// a shorter text are set, as if blanks followed it.
uint64_t delimiterMask(const char* text, size_t length);

// Writes the length bytes from `from` in capitals to `to`, then a NUL. `to` has room for at
// least 16 bytes and the NUL; `from` lies in a text that ends at limit.
void copyUpper(char* to, const char* from, size_t length, const char* limit);

// The fold of the matcher's keys: a to z as A to Z, '_' as '-', every other byte kept.
inline char foldByte(char c) {
  return c == '_' ? '-' : toUpperAscii(c);
}

namespace wide {

#if defined(__SSE2__)

inline __m128i load16(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

inline void store16(char* to, __m128i bytes) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
}

// The token delimiters: a blank, or a byte from tab to carriage return (its distance from a
// tab, unsigned, is at most 4).
inline unsigned delimiterBits(__m128i bytes) {
  __m128i blank = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
  __m128i fromTab = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
  __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, _mm_set1_epi8('\r' - '\t')), fromTab);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(blank, control)));
}

// Sixteen bytes in capitals. Signed compares: bytes above 127 are negative and stay as they are.
inline __m128i upper16(__m128i bytes) {
  __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                                _mm_cmplt_epi8(bytes, _mm_set1_epi8('z' + 1)));
  return _mm_sub_epi8(bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
}

// foldByte on sixteen bytes.
inline __m128i fold16(__m128i bytes) {
  bytes = upper16(bytes);
  __m128i underscore = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'));
  return _mm_sub_epi8(bytes, _mm_and_si128(underscore, _mm_set1_epi8('_' - '-')));
}

// foldKey of eight bytes or more: sixteen at a time, the last block ending with them; fewer than
// sixteen as their first and their last eight in one block.
inline void foldLong(const char* from, size_t length, char* to) {
  if (length < 16) {
    uint64_t first, last;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + length - 8, sizeof last);
    __m128i folded =
        fold16(_mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), folded);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + length - 8),
                     _mm_unpackhi_epi64(folded, folded));
    return;
  }
  for (size_t at = 0; at + 16 <= length; at += 16) store16(to + at, fold16(load16(from + at)));
  store16(to + length - 16, fold16(load16(from + length - 16)));
}

#endif

}  // namespace wide

// Writes the length bytes from `from` to `to` by foldByte, then eight NULs; `to` has room for
// length + 8 bytes. Inline, as the matcher folds a key for every line.
inline void foldKey(const char* from, size_t length, char* to) {
#if defined(__SSE2__)
  if (length >= 8) {
    wide::foldLong(from, length, to);
    std::memset(to + length, 0, 8);
    return;
  }
#endif
  for (size_t at = 0; at < length; ++at) to[at] = foldByte(from[at]);
  std::memset(to + length, 0, 8);
}

// The places of token delimiters among the 16 bytes at text, which can all be read, in bits.
inline unsigned delimitersIn16(const char* text) {
#if defined(__SSE2__)
  return wide::delimiterBits(wide::load16(text));
#else
  unsigned places = 0;
  for (unsigned i = 0; i < 16; ++i) places |= static_cast<unsigned>(isTokenDelimiter(text[i])) << i;
  return places;
#endif
}

// The 16 bytes at from, which can all be read, in capitals to `to`, which has room for them.
inline void copyUpper16(char* to, const char* from) {
#if defined(__SSE2__)
  wide::store16(to, wide::upper16(wide::load16(from)));
#else
  for (size_t at = 0; at < 16; ++at) to[at] = toUpperAscii(from[at]);
#endif
}

}  // namespace korven
