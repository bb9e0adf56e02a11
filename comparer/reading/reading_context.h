// What every reading routine of a run shares: the active classifier, the console, the settings,
// and the current line with its primary name.
#pragma once

#include "comparer/frontend/comparer_options.h"
#include "comparer/frontend/console_window.h"
#include "comparer/reading/line_classifier.h"
#include "comparer/reading/markup.h"

namespace korven {

struct ReadingContext {
  LineClassifier& classifier;
  ConsoleWindow& console;
  const ComparerOptions& options;
  LineBuffer line = {};
  NameBuffer name = {};

  // Classifies the current line into the primary name.
  LineKind classify() { return classifier(line, name); }
};

}  // namespace korven
