// The byte loops the classifiers run on every plain line, 16 bytes at a time: the first token,
// a name in capitals, a keyword in any case. Each gives exactly what its byte-by-byte form
// (tokens.h, toUpperAscii) gives, and never reads outside the text it is given.
#pragma once

#include <cstddef>

#include "comparer/reading/tokens.h"

namespace korven {

// firstToken(text, end), the same token.
Token firstTokenWide(const char* text, const char* end);
// Writes the length characters from `from` in capitals to `to`, then a NUL. `to` has room for
// at least 16 characters and the NUL; `from` lies in a text that ends at limit.
void copyUpper(char* to, const char* from, size_t length, const char* limit);

enum class TextScan { Plain, Sse2, Avx2, Best };

// The first line feed, carriage return or Ctrl-Z from at to limit, or limit. Every kind of scan
// gives the same answer; Best is the widest the processor has.
const char* findLineSpecial(const char* at, const char* limit, TextScan kind);

// Whether text..end holds upperWord (at least two characters, in capitals), ignoring the case
// of a to z. Every kind of scan gives the same answer; Best is the widest the processor has.
bool holdsIgnoringCase(const char* text, const char* end, const char* upperWord, size_t wordLength,
                       TextScan kind);

// The widest forms, chosen once when the program starts and called straight.
struct WidestScans {
  const char* (*findLineSpecial)(const char* at, const char* limit);
  bool (*holdsIgnoringCase)(const char* text, const char* end, const char* upperWord,
                            size_t wordLength);
};
extern const WidestScans kWidestScans;

inline const char* findLineSpecial(const char* at, const char* limit) {
  return kWidestScans.findLineSpecial(at, limit);
}
inline bool holdsIgnoringCase(const char* text, const char* end, const char* upperWord,
                              size_t wordLength) {
  return kWidestScans.holdsIgnoringCase(text, end, upperWord, wordLength);
}

}  // namespace korven
