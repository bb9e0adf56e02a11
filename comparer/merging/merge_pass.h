// The merge pass: the newer index's directories written in their order into the new index.
#pragma once

#include <cstdint>

#include "comparer/files/input_file.h"
#include "comparer/merging/merge_context.h"

namespace korven {

int mergeIndexes(MergeContext& context, InputFile& older, InputFile& newer);
// Reproduces a header block of length bytes, line for line, in output's line-end style.
void copyHeaderBlock(OutputFile& output, InputFile& input, uint64_t length);

}  // namespace korven
