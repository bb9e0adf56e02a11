// The one active line classifier of a run: what an index line is, and its name. It starts by
// detecting the header format and is fixed, for good, by the first header it recognises.
#pragma once

#include <cstdint>

#include "comparer/reading/markup.h"

namespace korven {

enum class HeaderFormat { AutoDetect, DirectoryKeyword, ColonForm, AreaKeyword, UserPattern };

// The user's header format: a header begins with the prefix and holds the suffix after the name.
struct HeaderPattern {
  char prefixText[69] = {};
  int16_t prefixLength = 0;
  char suffixText[69] = {};
  int16_t suffixLength = 0;
};

struct LineClassifier {
  HeaderFormat active = HeaderFormat::AutoDetect;
  HeaderPattern pattern;
  // Plain lines are named from their first token without the working copy; only tests turn
  // this off, to hold the shortcut against the full steps.
  bool plainLineShortcut = true;

  // Classifies line (capacity kLineCapacity) and puts its name, in capitals, into name. The line
  // changes only by losing a leading "**NEW** ".
  LineKind operator()(char* line, char* name);
};

// Classifies a line of length characters, NULs among them, and keeps length right when the
// classifier removes a leading "**NEW** " (every classifier does; no directive begins so).
inline LineKind classifyLine(LineClassifier& classifier, char* line, size_t& length, char* name) {
  bool marked = line[0] == '*' && length >= 8 && equalsIgnoringCase(line, kNewFileMarker, 8);
  LineKind kind = classifier(line, name);
  if (marked) length -= 8;
  return kind;
}

LineKind classifyAutoDetect(LineClassifier& classifier, char* line, char* name);
LineKind classifyDirectoryKeyword(char* line, char* name, bool plainLineShortcut = true);
LineKind classifyColonForm(char* line, char* name, bool plainLineShortcut = true);
LineKind classifyAreaKeyword(char* line, char* name, bool plainLineShortcut = true);
LineKind classifyUserPattern(const HeaderPattern& pattern, char* line, char* name);

}  // namespace korven
