#include "cleaner/unchanged_run.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KORSWEEP_X86 1
#endif

namespace korsweep {

namespace {

// The start of the line that holds at: after the last line feed before it, or text.
const char* startOfLine(const char* text, const char* at) {
  while (at != text && at[-1] != '\n') --at;
  return at;
}

// Whether the byte c, after prev, shows that its line does not qualify: a rule byte at a line
// start, or a line end that is not the output's.
template <bool crLf>
inline bool disqualifies(char prev, char c) {
  if (prev == '\n' && (c == '#' || c == '*')) return true;
  return crLf ? (c == '\n') != (prev == '\r') : c == '\r';
}

// Byte by byte from p on, the bytes from text to p having shown nothing.
template <bool crLf>
const char* scanPlain(const char* text, const char* p, const char* end, char before) {
  for (char prev = p == text ? before : p[-1]; p != end; prev = *p++) {
    if (disqualifies<crLf>(prev, *p)) return startOfLine(text, p);
  }
  return startOfLine(text, end);
}

#if defined(KORSWEEP_X86)

// The vector forms compare each byte with the one before it, loaded one place earlier: so the
// first byte of the text goes byte by byte, and the blocks start after it.

template <bool crLf>
inline __m128i disqualifiesSse2(__m128i prev, __m128i bytes) {
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  __m128i rule = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('#')),
                              _mm_cmpeq_epi8(bytes, _mm_set1_epi8('*')));
  __m128i ruleAtStart = _mm_and_si128(_mm_cmpeq_epi8(prev, lineFeed), rule);
  __m128i wrongEnd =
      crLf ? _mm_xor_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(prev, carriageReturn))
           : _mm_cmpeq_epi8(bytes, carriageReturn);
  return _mm_or_si128(ruleAtStart, wrongEnd);
}

template <bool crLf>
const char* scanSse2(const char* text, const char* end, char before) {
  if (text == end || disqualifies<crLf>(before, *text)) return text;
  const char* p = text + 1;
  for (; end - p >= 32; p += 32) {
    auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
    __m128i low = disqualifiesSse2<crLf>(load(-1), load(0));
    __m128i high = disqualifiesSse2<crLf>(load(15), load(16));
    unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, high)));
    if (found != 0) {
      found = static_cast<unsigned>(_mm_movemask_epi8(low)) |
              static_cast<unsigned>(_mm_movemask_epi8(high)) << 16;
      return startOfLine(text, p + __builtin_ctz(found));
    }
  }
  return scanPlain<crLf>(text, p, end, before);
}

template <bool crLf>
__attribute__((target("avx2"))) inline __m256i disqualifiesAvx2(__m256i prev, __m256i bytes) {
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  const __m256i carriageReturn = _mm256_set1_epi8('\r');
  __m256i rule = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('#')),
                                 _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('*')));
  __m256i ruleAtStart = _mm256_and_si256(_mm256_cmpeq_epi8(prev, lineFeed), rule);
  __m256i wrongEnd = crLf ? _mm256_xor_si256(_mm256_cmpeq_epi8(bytes, lineFeed),
                                             _mm256_cmpeq_epi8(prev, carriageReturn))
                          : _mm256_cmpeq_epi8(bytes, carriageReturn);
  return _mm256_or_si256(ruleAtStart, wrongEnd);
}

template <bool crLf>
__attribute__((target("avx2"))) const char* scanAvx2(const char* text, const char* end,
                                                     char before) {
  if (text == end || disqualifies<crLf>(before, *text)) return text;
  const char* p = text + 1;
  for (; end - p >= 64; p += 64) {
    auto load = [&](int at) __attribute__((target("avx2"))) {
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
    };
    __m256i low = disqualifiesAvx2<crLf>(load(-1), load(0));
    __m256i high = disqualifiesAvx2<crLf>(load(31), load(32));
    __m256i either = _mm256_or_si256(low, high);
    if (!_mm256_testz_si256(either, either)) {
      unsigned long long found =
          static_cast<unsigned>(_mm256_movemask_epi8(low)) |
          static_cast<unsigned long long>(static_cast<unsigned>(_mm256_movemask_epi8(high))) << 32;
      return startOfLine(text, p + __builtin_ctzll(found));
    }
  }
  return scanPlain<crLf>(text, p, end, before);
}

// Also before main(): the processor is looked at first.
bool hasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

#endif

using Scan = const char* (*)(const char* text, const char* end, char before);

template <bool crLf>
const char* plain(const char* text, const char* end, char before) {
  return scanPlain<crLf>(text, text, end, before);
}

// The widest scans, for CR LF and for bare line feeds, chosen once when the program starts.
struct WidestScans {
  Scan crLf;
  Scan lineFeed;
};

WidestScans widestScans() {
#if defined(KORSWEEP_X86)
  if (hasAvx2()) return {scanAvx2<true>, scanAvx2<false>};
  return {scanSse2<true>, scanSse2<false>};
#else
  return {plain<true>, plain<false>};
#endif
}

const WidestScans kWidestScans = widestScans();

template <bool crLf>
const char* scan(const char* text, const char* end, char before, RunScan kind) {
#if defined(KORSWEEP_X86)
  if (kind == RunScan::Avx2 && hasAvx2()) return scanAvx2<crLf>(text, end, before);
  if (kind != RunScan::Plain) return scanSse2<crLf>(text, end, before);
#else
  static_cast<void>(kind);
#endif
  return scanPlain<crLf>(text, text, end, before);
}

}  // namespace

const char* endOfUnchangedRun(const char* text, const char* end, bool crLf, char before,
                              RunScan kind) {
  if (kind == RunScan::Best) {
    return (crLf ? kWidestScans.crLf : kWidestScans.lineFeed)(text, end, before);
  }
  return crLf ? scan<true>(text, end, before, kind) : scan<false>(text, end, before, kind);
}

}  // namespace korsweep
