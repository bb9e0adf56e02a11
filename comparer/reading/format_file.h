// The user's directory format file: its first line "dirformat=" and a pattern with "%n".
#pragma once

#include "comparer/files/disk.h"
#include "comparer/reading/line_classifier.h"

namespace korven {

// 0 when pattern is set, -1 when the file cannot be read, -2 when its first line cannot be parsed.
int loadHeaderPattern(Disk& disk, const char* fileName, HeaderPattern& pattern);

}  // namespace korven
