// What every reading routine of a run shares: the active classifier, the screen, the settings,
// and the current line with its primary name.
#pragma once

#include <cstdint>
#include <string_view>

#include "comparer/files/input_file.h"
#include "comparer/reading/comparer_options.h"
#include "comparer/reading/line_classifier.h"
#include "comparer/reading/markup.h"
#include "comparer/reading/screen.h"

namespace korven {

// Where a reading routine met the index error it returns: the line's position and, for the
// limits, the directory's name.
struct IndexErrorPlace {
  int64_t position = 0;
  Name directory = {};
};

struct ReadingContext {
  LineClassifier& classifier;
  Screen& screen;
  const ComparerOptions& options;
  // The current line, whole; it lives in the file's buffer (or a line block) until the next read.
  std::string_view line = {};
  Name name = {};
  IndexErrorPlace errorPlace = {};

  bool readLine(InputFile& input) { return input.readLine(line); }
  std::string_view text() const { return line; }
  // Classifies the current line into the primary name; the line loses a leading "**NEW** ".
  __attribute__((always_inline)) LineKind classify(LineHints hints = {}) {
    return classifyLine(classifier, line, name, hints);
  }
  // Notes where an error lies and returns its code.
  int errorAt(int code, int64_t position, std::string_view directory = {}) {
    errorPlace.position = position;
    errorPlace.directory.assign(directory);
    return code;
  }
};

}  // namespace korven
