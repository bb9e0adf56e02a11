// The lines before an index's first directory, and the copy of lines up to the next header.
#pragma once

#include <cstdint>
#include <string>

#include "comparer/files/input_file.h"
#include "comparer/files/output_file.h"
#include "comparer/reading/reading_context.h"

namespace korven {

// Where an input's directories begin. A listing whose first entry comes before its first header
// has no prologue: its first directory, ".", has no header line (implicitTop) and begins at
// position, or after the new-directory marker that stands there.
struct DirectoriesStart {
  int64_t position = 0;
  bool implicitTop = false;
};

// Copies the newer index's prologue to output and finds where each input's directories begin.
// 0, or -1 after the failure has been shown on the console; a failed read is shown by the
// driver when it closes the files.
int locateFirstHeaders(ReadingContext& context, DirectoriesStart& newerStart,
                       DirectoriesStart& olderStart, InputFile& newer, InputFile& older,
                       OutputFile& output, const std::string& newerName,
                       const std::string& olderName);

// Reads up to the next header or new-directory marker outside a comment block and writes the
// lines before it to output (none when output is null). The position of that line, or a
// negative ReaderError (-1, -4, -5, -6).
int64_t copyToNextHeader(ReadingContext& context, InputFile& input, OutputFile* output);

// Reads count top-of-file lines, unclassified; the position after them or a ReaderError.
int64_t readTopOfFile(ReadingContext& context, InputFile& input, OutputFile* output, int count);

// Drops the lines of a no-copy block up to and including its end line, or to the end of the file.
void skipNoCopyBlock(ReadingContext& context, InputFile& input);

}  // namespace korven
