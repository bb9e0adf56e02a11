// What every reading routine of a run shares: the active classifier, the console, the settings,
// and the current line with its primary name.
#pragma once

#include <string_view>

#include "comparer/frontend/comparer_options.h"
#include "comparer/frontend/console_window.h"
#include "comparer/reading/input_file.h"
#include "comparer/reading/line_classifier.h"
#include "comparer/reading/markup.h"

namespace korven {

struct ReadingContext {
  LineClassifier& classifier;
  ConsoleWindow& console;
  const ComparerOptions& options;
  LineBuffer line = {};
  size_t lineLength = 0;  // a NUL in the line is an ordinary character
  NameBuffer name = {};

  bool readLine(InputFile& input) { return input.readLine(line, kLineCapacity, &lineLength); }
  std::string_view text() const { return {line, lineLength}; }
  // Classifies the current line into the primary name.
  LineKind classify() { return classifyLine(classifier, line, lineLength, name); }
};

}  // namespace korven
