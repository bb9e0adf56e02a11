// The block at the top of the new index that says what the special characters mean.
#pragma once

#include "comparer/files/input_file.h"
#include "comparer/files/output_file.h"
#include "comparer/frontend/console_window.h"
#include "comparer/reading/comparer_options.h"

namespace korven {

// Writes the legend that the options ask for: none, the default block, or the user's own.
void writeLegend(const ComparerOptions& options, OutputFile& newIndex, ConsoleWindow& console,
                 InputFile& keyboard);
// The user's block: a description typed for each character of the set.
void writeSpecialLegend(const ComparerOptions& options, OutputFile& newIndex,
                        ConsoleWindow& console, InputFile& keyboard);

}  // namespace korven
