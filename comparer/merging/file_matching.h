// One matched directory's lines: new files marked, the user's marks carried over.
#pragma once

#include <cstdint>

#include "comparer/merging/merge_context.h"

namespace korven {

int matchFiles(MergeContext& context, uint16_t newerCount, uint16_t olderCount);
// Same file: a to z without regard to case, and '-' equal to '_'.
bool namesEqual(const char* a, const char* b);

}  // namespace korven
