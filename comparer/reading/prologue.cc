#include "comparer/reading/prologue.h"

#include "comparer/reading/index_error.h"
#include "comparer/reading/reader_error.h"

namespace korven {

namespace {

// Tracks the one copyable comment block a reader may be in; a negative result is the error,
// its place noted in the context.
struct CommentTracker {
  ReadingContext& context;
  bool open = false;
  int64_t start = 0;  // the position of the open block's start line

  int onDirective(LineKind kind, int64_t position) {
    if (kind == CommentStart || kind == NoCopyCommentStart) {
      if (open) return context.errorAt(NestedComment, position);
      open = kind == CommentStart;
      start = position;
    } else if (kind == CommentEnd) {
      if (!open) return context.errorAt(UnexpectedEndComment, position);
      open = false;
    }
    return 0;
  }
  int unclosed() { return context.errorAt(MissingEndComment, start); }
};

void write(OutputFile* output, const ReadingContext& context) {
  if (output) output->writeLine(context.text());
}

}  // namespace

int64_t copyToNextHeader(ReadingContext& context, InputFile& input, OutputFile* output) {
  CommentTracker comment{context};
  for (;;) {
    int64_t position = input.position();
    if (!context.readLine(input)) {
      return comment.open ? comment.unclosed() : UnexpectedEndOfFile;
    }
    LineKind kind = context.classify();
    if (kind == CommentStart || kind == NoCopyCommentStart || kind == CommentEnd) {
      if (int error = comment.onDirective(kind, position)) return error;
      if (kind == NoCopyCommentStart) {
        skipNoCopyBlock(context, input);
        continue;
      }
    } else if ((kind == DirectoryHeader || kind == NewDirectoryMarker) && !comment.open) {
      return position;
    }
    write(output, context);
  }
}

int64_t readTopOfFile(ReadingContext& context, InputFile& input, OutputFile* output, int count) {
  CommentTracker comment{context};
  bool ended = false;
  for (int i = 0; i < count; ++i) {
    int64_t position = input.position();
    if (!context.readLine(input)) {
      ended = true;
      break;
    }
    LineKind kind = matchCommentDirective(context.line);
    if (int error = comment.onDirective(kind, position)) return error;
    if (kind == NoCopyCommentStart) {
      skipNoCopyBlock(context, input);
      continue;
    }
    write(output, context);
  }
  if (comment.open) return comment.unclosed();
  if (ended) return UnexpectedEndOfFile;
  return input.position();
}

void skipNoCopyBlock(ReadingContext& context, InputFile& input) {
  while (context.readLine(input)) {
    if (context.classify() == CommentEnd) return;
  }
}

static void reportFailure(ReadingContext& context, InputFile& input, int64_t code,
                          const std::string& name) {
  Screen& console = context.console;
  if (code == UnexpectedEndOfFile) {
    console.write(context.options.has(topOfFileGiven)
                      ? "Unexpected end-of-file while reading header from file "
                      : "No directories found in file ");
    console.writeLine(shownName(name));
    return;
  }
  console.endLine();
  reportIndexError(context, input, static_cast<int>(code), shownName(name));
}

int locateFirstHeaders(ReadingContext& context, int64_t& newerPosition, int64_t& olderPosition,
                       InputFile& newer, InputFile& older, OutputFile& output,
                       const std::string& newerName, const std::string& olderName) {
  const ComparerOptions& options = context.options;
  bool byCount = options.has(topOfFileGiven);
  int64_t newerStart = byCount ? readTopOfFile(context, newer, &output, options.topOfFileNewer)
                               : copyToNextHeader(context, newer, &output);
  if (newerStart < 0) {
    if (!newer.readError()) reportFailure(context, newer, newerStart, newerName);
    return -1;
  }
  int64_t olderStart = byCount ? readTopOfFile(context, older, nullptr, options.topOfFileOlder)
                               : copyToNextHeader(context, older, nullptr);
  if (olderStart < 0) {
    if (!older.readError()) reportFailure(context, older, olderStart, olderName);
    return -1;
  }
  newerPosition = newerStart;
  olderPosition = olderStart;
  return 0;
}

}  // namespace korven
