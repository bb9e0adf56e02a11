#include "comparer/files/wide_text.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace korven {

namespace {

bool matchesAt(const char* text, const char* upperWord, size_t wordLength) {
  for (size_t i = 0; i < wordLength; ++i) {
    if (toUpperAscii(text[i]) != upperWord[i]) return false;
  }
  return true;
}

#if defined(__SSE2__)

constexpr size_t kWidth = 16;

__m128i load(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

unsigned bitsOf(__m128i matches) {
  return static_cast<unsigned>(_mm_movemask_epi8(matches));
}

// The token delimiters: a blank, or a byte from tab to carriage return.
unsigned delimiters(__m128i bytes) {
  __m128i blank = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
  __m128i fromTab = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
  __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, _mm_set1_epi8('\r' - '\t')), fromTab);
  return bitsOf(_mm_or_si128(blank, control));
}

// The first byte from at on whose bit in wanted(bytes) is set, or end. The text that at lies in
// holds at least 16 bytes before end, so the last 16 can always be loaded.
template <typename Wanted>
const char* findWide(const char* at, const char* end, Wanted wanted) {
  for (; end - at >= static_cast<ptrdiff_t>(kWidth); at += kWidth) {
    if (unsigned found = wanted(load(at))) return at + __builtin_ctz(found);
  }
  if (at == end) return end;
  const char* last = end - kWidth;
  unsigned found = wanted(load(last)) >> (at - last);
  return found != 0 ? at + __builtin_ctz(found) : end;
}

__m128i upper(__m128i bytes) {
  // Signed compares: bytes above 127 are negative and stay as they are.
  __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                                _mm_cmplt_epi8(bytes, _mm_set1_epi8('z' + 1)));
  return _mm_sub_epi8(bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
}

void store(char* to, __m128i bytes) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
}

#endif

}  // namespace

Token firstTokenWide(const char* text, const char* end) {
#if defined(__SSE2__)
  if (end - text >= static_cast<ptrdiff_t>(kWidth)) {
    // Most lines begin with their first token.
    const char* start = !isTokenDelimiter(*text) ? text : findWide(text, end, [](__m128i bytes) {
      return ~delimiters(bytes) & 0xffffu;
    });
    const char* stop = findWide(start, end, delimiters);
    return {start, static_cast<size_t>(stop - start)};
  }
#endif
  return firstToken(text, end);
}

void copyUpper(char* to, const char* from, size_t length, const char* limit) {
  size_t at = 0;
#if defined(__SSE2__)
  if (length >= kWidth) {
    for (; at + kWidth <= length; at += kWidth) store(to + at, upper(load(from + at)));
    // The last bytes once more, in a block that ends with them.
    if (at != length) store(to + length - kWidth, upper(load(from + length - kWidth)));
    at = length;
  } else if (limit - from >= static_cast<ptrdiff_t>(kWidth)) {
    store(to, upper(load(from)));  // the NUL below ends the name
    at = length;
  }
#else
  (void)limit;
#endif
  for (; at < length; ++at) to[at] = toUpperAscii(from[at]);
  to[length] = '\0';
}

namespace {

// The candidates in bits: the places from `from` on that hold the word's first two characters in
// either case ((c | 0x20) folds a letter and maps no other byte onto it). The first of them, up
// to last, where the whole word stands; or none.
bool anyMatch(const char* text, size_t from, unsigned long long found, size_t last,
              const char* upperWord, size_t wordLength) {
  for (; found != 0; found &= found - 1) {
    size_t candidate = from + static_cast<size_t>(__builtin_ctzll(found));
    if (candidate > last) return false;
    if (matchesAt(text + candidate, upperWord, wordLength)) return true;
  }
  return false;
}

bool holdsPlain(const char* text, size_t length, const char* upperWord, size_t wordLength) {
  for (size_t at = 0; at + wordLength <= length; ++at) {
    if (matchesAt(text + at, upperWord, wordLength)) return true;
  }
  return false;
}

#if defined(__SSE2__)

// Each block looks at 16 places and the byte after the last; length is more than 16.
bool holdsSse2(const char* text, size_t length, const char* upperWord, size_t wordLength) {
  size_t last = length - wordLength;
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i first = _mm_set1_epi8(static_cast<char>(upperWord[0] | 0x20));
  const __m128i second = _mm_set1_epi8(static_cast<char>(upperWord[1] | 0x20));
  auto candidates = [&](size_t from) {
    __m128i here = _mm_or_si128(load(text + from), caseBit);
    __m128i next = _mm_or_si128(load(text + from + 1), caseBit);
    return bitsOf(_mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second)));
  };
  size_t at = 0;
  for (; at + kWidth < length && at <= last; at += kWidth) {
    if (anyMatch(text, at, candidates(at), last, upperWord, wordLength)) return true;
  }
  if (at > last) return false;
  // The places left, in the last block that fits, without those already looked at.
  size_t from = length - kWidth - 1;
  unsigned found = candidates(from) >> (at - from) << (at - from);
  return anyMatch(text, from, found, last, upperWord, wordLength);
}

#if defined(__x86_64__) || defined(__i386__)
#define KORVEN_AVX2 1

// As holdsSse2 with blocks of 32; length is more than 32.
__attribute__((target("avx2"))) bool holdsAvx2(const char* text, size_t length,
                                               const char* upperWord, size_t wordLength) {
  constexpr size_t kBlock = 32;
  size_t last = length - wordLength;
  const __m256i caseBit = _mm256_set1_epi8(0x20);
  const __m256i first = _mm256_set1_epi8(static_cast<char>(upperWord[0] | 0x20));
  const __m256i second = _mm256_set1_epi8(static_cast<char>(upperWord[1] | 0x20));
  auto candidates = [&](size_t from) __attribute__((target("avx2"))) {
    __m256i here =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + from)), caseBit);
    __m256i next = _mm256_or_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + from + 1)), caseBit);
    return static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(here, first), _mm256_cmpeq_epi8(next, second))));
  };
  size_t at = 0;
  // Two blocks a step while they fit, as most lines are longer than one.
  for (; at + 2 * kBlock < length; at += 2 * kBlock) {
    unsigned long long found =
        candidates(at) | static_cast<unsigned long long>(candidates(at + kBlock)) << kBlock;
    if (found != 0 && anyMatch(text, at, found, last, upperWord, wordLength)) return true;
  }
  for (; at + kBlock < length; at += kBlock) {
    unsigned found = candidates(at);
    if (found != 0 && anyMatch(text, at, found, last, upperWord, wordLength)) return true;
  }
  if (at > last) return false;
  // The places left, in the last block that fits, without those already looked at.
  size_t from = length - kBlock - 1;
  unsigned found = candidates(from) >> (at - from) << (at - from);
  return found != 0 && anyMatch(text, from, found, last, upperWord, wordLength);
}

// Also before main(): the processor is looked at first.
bool hasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

#endif
#endif

bool isLineSpecial(char c) {
  return c == '\n' || c == '\r' || c == 26;
}

const char* findLineSpecialPlain(const char* at, const char* limit) {
  for (; at < limit && !isLineSpecial(*at); ++at) {
  }
  return at;
}

#if defined(__SSE2__)

inline const char* findLineSpecialSse2(const char* at, const char* limit) {
  for (; limit - at >= static_cast<ptrdiff_t>(kWidth); at += kWidth) {
    __m128i bytes = load(at);
    unsigned found = bitsOf(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))),
                                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8(26))));
    if (found != 0) return at + __builtin_ctz(found);
  }
  return findLineSpecialPlain(at, limit);
}

#if defined(KORVEN_AVX2)

// The line specials of 32 bytes: (b | 0x10) == 0x1a holds for a line feed and a Ctrl-Z only.
__attribute__((target("avx2"))) inline __m256i lineSpecials32(const char* at) {
  __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  __m256i feedOrEnd =
      _mm256_cmpeq_epi8(_mm256_or_si256(bytes, _mm256_set1_epi8(0x10)), _mm256_set1_epi8(0x1a));
  return _mm256_or_si256(feedOrEnd, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')));
}

__attribute__((target("avx2"))) inline unsigned bitsOf32(__m256i hits) {
  return static_cast<unsigned>(_mm256_movemask_epi8(hits));
}

// 64 bytes a step, as most index lines are longer than 32.
__attribute__((target("avx2"))) const char* findLineSpecialAvx2(const char* at, const char* limit) {
  for (; limit - at >= 64; at += 64) {
    __m256i low = lineSpecials32(at);
    __m256i high = lineSpecials32(at + 32);
    __m256i any = _mm256_or_si256(low, high);
    if (!_mm256_testz_si256(any, any)) {
      if (unsigned found = bitsOf32(low)) return at + __builtin_ctz(found);
      return at + 32 + __builtin_ctz(bitsOf32(high));
    }
  }
  if (limit - at >= 32) {
    if (unsigned found = bitsOf32(lineSpecials32(at))) return at + __builtin_ctz(found);
    at += 32;
  }
  return findLineSpecialSse2(at, limit);
}

#endif
#endif

}  // namespace

namespace {

bool holdsSse2Or(const char* text, size_t length, const char* upperWord, size_t wordLength) {
#if defined(__SSE2__)
  if (length > kWidth) return holdsSse2(text, length, upperWord, wordLength);
#endif
  return holdsPlain(text, length, upperWord, wordLength);
}

bool holdsWithSse2(const char* text, const char* end, const char* upperWord, size_t wordLength) {
  size_t length = static_cast<size_t>(end - text);
  if (length < wordLength) return false;
  return holdsSse2Or(text, length, upperWord, wordLength);
}

const char* findWithSse2(const char* at, const char* limit) {
#if defined(__SSE2__)
  return findLineSpecialSse2(at, limit);
#else
  return findLineSpecialPlain(at, limit);
#endif
}

#if defined(KORVEN_AVX2)

__attribute__((target("avx2"))) bool holdsWithAvx2(const char* text, const char* end,
                                                   const char* upperWord, size_t wordLength) {
  size_t length = static_cast<size_t>(end - text);
  if (length < wordLength) return false;
  if (length > 32) return holdsAvx2(text, length, upperWord, wordLength);
  return holdsSse2Or(text, length, upperWord, wordLength);
}

#endif

WidestScans widestScans() {
#if defined(KORVEN_AVX2)
  if (hasAvx2()) return {findLineSpecialAvx2, holdsWithAvx2};
#endif
  return {findWithSse2, holdsWithSse2};
}

}  // namespace

const WidestScans kWidestScans = widestScans();

const char* findLineSpecial(const char* at, const char* limit, TextScan kind) {
  if (kind == TextScan::Best) return findLineSpecial(at, limit);
#if defined(KORVEN_AVX2)
  if (kind == TextScan::Avx2 && hasAvx2()) return findLineSpecialAvx2(at, limit);
#endif
#if defined(__SSE2__)
  if (kind != TextScan::Plain) return findLineSpecialSse2(at, limit);
#endif
  return findLineSpecialPlain(at, limit);
}

bool holdsIgnoringCase(const char* text, const char* end, const char* upperWord, size_t wordLength,
                       TextScan kind) {
  if (kind == TextScan::Best) return holdsIgnoringCase(text, end, upperWord, wordLength);
  size_t length = static_cast<size_t>(end - text);
  if (length < wordLength) return false;
#if defined(KORVEN_AVX2)
  if (kind == TextScan::Avx2 && length > 32 && hasAvx2()) {
    return holdsAvx2(text, length, upperWord, wordLength);
  }
#endif
  if (kind != TextScan::Plain) return holdsSse2Or(text, length, upperWord, wordLength);
  return holdsPlain(text, length, upperWord, wordLength);
}

}  // namespace korven
