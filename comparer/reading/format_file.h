// The user's directory format file: its first line "dirformat=" and a pattern with "%n".
#pragma once

#include "comparer/files/disk.h"
#include "comparer/reading/line_classifier.h"

namespace korven {

// 0 when pattern is set, -1 when the file cannot be read, -2 when its first line cannot be parsed.
// file, when given, receives what the file was when it was read; a file that cannot be looked at
// then cannot be read either.
int loadHeaderPattern(Disk& disk, const char* fileName, HeaderPattern& pattern,
                      FileInfo* file = nullptr);

}  // namespace korven
