// The report of an error in an index: its message, then the line that says where it is.
#pragma once

#include <string_view>

#include "comparer/files/input_file.h"
#include "comparer/reading/reading_context.h"

namespace korven {

// "Error in file NAME: MESSAGE" and, for codes -2 to -6, the line number and what it is, from
// the place that the reading routine noted in context.
void reportIndexError(ReadingContext& context, InputFile& input, int code, std::string_view shown);

}  // namespace korven
