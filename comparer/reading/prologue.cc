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
  Screen& screen = context.screen;
  if (code == UnexpectedEndOfFile) {
    screen.write(context.options.has(topOfFileGiven)
                     ? "Unexpected end-of-file while reading header from file "
                     : "No directories found in file ");
    screen.writeLine(shownName(name));
    return;
  }
  screen.endLine();
  reportIndexError(context, input, static_cast<int>(code), shownName(name));
}

namespace {

enum class TopDirectory { Headed, AtStart, AfterMarker };

// Whether a listing read from input's position on begins with a directory that has no header:
// an entry outside comment blocks before any header or new-directory marker (AtStart), or
// before any header after a first marker (AfterMarker; with byCount only a marker on the first
// line counts). The input is left where it was.
TopDirectory findTopDirectory(ReadingContext& context, InputFile& input, bool byCount) {
  int64_t start = input.position();
  CommentTracker comment{context};
  bool afterMarker = false;
  TopDirectory top = TopDirectory::Headed;
  for (;;) {
    int64_t position = input.position();
    if (!context.readLine(input)) break;
    LineKind kind = context.classify();
    if (kind == CommentStart || kind == NoCopyCommentStart || kind == CommentEnd) {
      // An error in the comments is the prologue's to report.
      if (comment.onDirective(kind, position) != 0) break;
      if (kind == NoCopyCommentStart) skipNoCopyBlock(context, input);
      continue;
    }
    if (comment.open) continue;
    if (kind == FileLine) {
      top = afterMarker ? TopDirectory::AfterMarker : TopDirectory::AtStart;
      break;
    }
    if (kind == DirectoryHeader) break;
    if (kind == NewDirectoryMarker) {
      if (afterMarker || (byCount && position != start)) break;
      afterMarker = true;
    }
  }
  input.clearState();
  input.seek(start);
  return top;
}

// The start of one input's directories, after its prologue (copied to output when given).
int64_t findStart(ReadingContext& context, InputFile& input, OutputFile* output, int topOfFileLines,
                  DirectoriesStart& start) {
  const ComparerOptions& options = context.options;
  bool byCount = options.has(topOfFileGiven);
  int64_t from = input.position();
  if (byCount) {
    from = readTopOfFile(context, input, output, topOfFileLines);
    if (from < 0) return from;
  }
  TopDirectory top = TopDirectory::Headed;
  if (options.listing) top = findTopDirectory(context, input, byCount);
  start.implicitTop = top != TopDirectory::Headed;
  // Such a listing's lines from its start (or after the top-of-file lines) are its first
  // directory's; a marker before them ends the prologue as a header does.
  if (byCount || top == TopDirectory::AtStart) return from;
  return copyToNextHeader(context, input, output);
}

}  // namespace

int locateFirstHeaders(ReadingContext& context, DirectoriesStart& newerStart,
                       DirectoriesStart& olderStart, InputFile& newer, InputFile& older,
                       OutputFile& output, const std::string& newerName,
                       const std::string& olderName) {
  const ComparerOptions& options = context.options;
  int64_t newerPosition = findStart(context, newer, &output, options.topOfFileNewer, newerStart);
  if (newerPosition < 0) {
    if (!newer.readError()) reportFailure(context, newer, newerPosition, newerName);
    return -1;
  }
  int64_t olderPosition = findStart(context, older, nullptr, options.topOfFileOlder, olderStart);
  if (olderPosition < 0) {
    if (!older.readError()) reportFailure(context, older, olderPosition, olderName);
    return -1;
  }
  newerStart.position = newerPosition;
  olderStart.position = olderPosition;
  return 0;
}

}  // namespace korven
