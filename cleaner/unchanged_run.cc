#include "cleaner/unchanged_run.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace korsweep {

namespace {

// The start of the line that holds at: after the last line feed before it, or text.
const char* startOfLine(const char* text, const char* at) {
  while (at != text && at[-1] != '\n') --at;
  return at;
}

// Whether the byte c, after prev, shows that its line does not qualify: a rule byte at a line
// start, the "*N" of a new-file prefix that marks may stand before (in any case, anywhere in
// the line, which is cheaper to look for and rare), or a line end that is not the output's.
template <bool crLf>
inline bool disqualifies(char prev, char c) {
  if (prev == '\n' && (c == '#' || c == '*')) return true;
  if (prev == '*' && (c | 0x20) == 'n') return true;
  return crLf ? (c == '\n') != (prev == '\r') : c == '\r';
}

// Byte by byte: the reference the wide forms are held against, and what they end with.
namespace plain {

// From p on, the bytes from text to p having shown nothing.
template <bool crLf>
const char* scanFrom(const char* text, const char* p, const char* end, char before) {
  for (char prev = p == text ? before : p[-1]; p != end; prev = *p++) {
    if (disqualifies<crLf>(prev, *p)) return startOfLine(text, p);
  }
  return startOfLine(text, end);
}

template <bool crLf>
const char* scan(const char* text, const char* end, char before) {
  return scanFrom<crLf>(text, text, end, before);
}

const char* findLineEnd(const char* at, const char* limit) {
  for (; at < limit; ++at) {
    if (*at == '\n' || *at == '\r') return at;
  }
  return limit;
}

}  // namespace plain

#if defined(__SSE2__)

// The vector forms compare each byte with the one before it, loaded one place earlier: so the
// first byte of the text goes byte by byte, and the blocks start after it. disqualifying() marks
// the bytes for which disqualifies() holds.

// 16 bytes at a time: every x86-64 processor has these.
namespace sse2 {

template <bool crLf>
inline __m128i disqualifying(__m128i prev, __m128i bytes) {
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  __m128i rule = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('#')),
                              _mm_cmpeq_epi8(bytes, _mm_set1_epi8('*')));
  __m128i ruleAtStart = _mm_and_si128(_mm_cmpeq_epi8(prev, lineFeed), rule);
  __m128i prefix =
      _mm_and_si128(_mm_cmpeq_epi8(prev, _mm_set1_epi8('*')),
                    _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('n')));
  __m128i wrongEnd =
      crLf ? _mm_xor_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(prev, carriageReturn))
           : _mm_cmpeq_epi8(bytes, carriageReturn);
  return _mm_or_si128(_mm_or_si128(ruleAtStart, prefix), wrongEnd);
}

template <bool crLf>
const char* scan(const char* text, const char* end, char before) {
  if (text == end || disqualifies<crLf>(before, *text)) return text;
  const char* p = text + 1;
  for (; end - p >= 32; p += 32) {
    auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
    __m128i low = disqualifying<crLf>(load(-1), load(0));
    __m128i high = disqualifying<crLf>(load(15), load(16));
    unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, high)));
    if (found != 0) {
      found = static_cast<unsigned>(_mm_movemask_epi8(low)) |
              static_cast<unsigned>(_mm_movemask_epi8(high)) << 16;
      return startOfLine(text, p + __builtin_ctz(found));
    }
  }
  return plain::scanFrom<crLf>(text, p, end, before);
}

const char* findLineEnd(const char* at, const char* limit) {
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  for (; limit - at >= 16; at += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    int found = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn)));
    if (found != 0) return at + __builtin_ctz(static_cast<unsigned>(found));
  }
  return plain::findLineEnd(at, limit);
}

}  // namespace sse2

// 64 bytes at a time, on the processors that have AVX2.
namespace avx2 {

template <bool crLf>
__attribute__((target("avx2"))) inline __m256i disqualifying(__m256i prev, __m256i bytes) {
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  const __m256i carriageReturn = _mm256_set1_epi8('\r');
  __m256i rule = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('#')),
                                 _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('*')));
  __m256i ruleAtStart = _mm256_and_si256(_mm256_cmpeq_epi8(prev, lineFeed), rule);
  __m256i prefix = _mm256_and_si256(
      _mm256_cmpeq_epi8(prev, _mm256_set1_epi8('*')),
      _mm256_cmpeq_epi8(_mm256_or_si256(bytes, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('n')));
  __m256i wrongEnd = crLf ? _mm256_xor_si256(_mm256_cmpeq_epi8(bytes, lineFeed),
                                             _mm256_cmpeq_epi8(prev, carriageReturn))
                          : _mm256_cmpeq_epi8(bytes, carriageReturn);
  return _mm256_or_si256(_mm256_or_si256(ruleAtStart, prefix), wrongEnd);
}

template <bool crLf>
__attribute__((target("avx2"))) const char* scan(const char* text, const char* end, char before) {
  if (text == end || disqualifies<crLf>(before, *text)) return text;
  const char* p = text + 1;
  for (; end - p >= 64; p += 64) {
    auto load = [&](int at) __attribute__((target("avx2"))) {
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
    };
    __m256i low = disqualifying<crLf>(load(-1), load(0));
    __m256i high = disqualifying<crLf>(load(31), load(32));
    __m256i either = _mm256_or_si256(low, high);
    if (!_mm256_testz_si256(either, either)) {
      unsigned long long found =
          static_cast<unsigned>(_mm256_movemask_epi8(low)) |
          static_cast<unsigned long long>(static_cast<unsigned>(_mm256_movemask_epi8(high))) << 32;
      return startOfLine(text, p + __builtin_ctzll(found));
    }
  }
  return plain::scanFrom<crLf>(text, p, end, before);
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
    return {ScanWidth::Avx2, avx2::scan<true>, avx2::scan<false>};
  }
  if (width != ScanWidth::Plain) return {ScanWidth::Sse2, sse2::scan<true>, sse2::scan<false>};
#endif
  return {ScanWidth::Plain, plain::scan<true>, plain::scan<false>};
}

WideScan widestScan() {
  return scanOfWidth(ScanWidth::Avx2);
}

const char* findLineEnd(const char* at, const char* limit) {
#if defined(__SSE2__)
  return sse2::findLineEnd(at, limit);
#else
  return plain::findLineEnd(at, limit);
#endif
}

}  // namespace korsweep
