#include "comparer/reading/directory_table.h"

#include "comparer/reading/reader_error.h"

namespace korven {

namespace {

// The state of one read pass between lines.
struct ReadPass {
  ReadingContext& context;
  InputFile& input;
  DirectoryTable& table;
  int keptColumn;
  DirectoryRecord* current = nullptr;
  bool inComment = false;
  bool headerOpen = false;
  bool markerPending = false;
  uint32_t lineCount = 0;
  int64_t commentStart = 0;   // the position of the open comment block's start line
  uint64_t keywordLines = 0;  // the classifier's count of plain lines that held a keyword
  bool keywordSeen = false;   // in the current directory's lines
  bool limited = !context.options.noLimits;
  bool implicitTop = false;

  bool readLine() { return context.readLine(input); }

  // Starts record i, of a directory whose header line, at position, was just classified.
  bool beginDirectory(uint32_t i, int64_t position) {
    DirectoryRecord& record = table.clearedRecord(i);
    table.names.append(context.name);
    record.headerPosition = position;
    current = &record;
    headerOpen = true;
    lineCount = 0;
    keywordLines = context.classifier.plainKeywordLines;
    keywordSeen = false;
    // The title lines of option S are part of the header block, whatever they hold.
    for (int i = 0; i < context.options.headerSkipLines; ++i) {
      if (!readLine()) return false;
    }
    return true;
  }

  void countLine(int64_t position) {
    ++lineCount;
    if (headerOpen && !markerPending) {
      current->headerLength = static_cast<uint64_t>(position - current->headerPosition);
      headerOpen = false;
    }
  }

  void endDirectory(int64_t position) {
    if (markerPending) {
      markerPending = false;
    } else if (headerOpen) {
      current->headerLength = static_cast<uint64_t>(position - current->headerPosition);
      current->lineCount = 0;
    } else {
      current->lineCount = lineCount;
      if (!keywordSeen) current->flags |= noKeywordLines;
    }
    headerOpen = false;
    lineCount = 0;
  }

  // Without --no-limits a directory holds at most 500 lines.
  int checkLineCount() {
    if (!limited || lineCount <= kMaxDirectoryLines) return 0;
    return context.errorAt(TooManyLines, current->headerPosition, table.names.last());
  }

  // A header or marker line outside a comment block ends the current directory.
  int atHeader(LineKind kind, int64_t position) {
    if (int status = checkLineCount()) return status;
    context.screen.showProgress(keptColumn, context.name);
    endDirectory(position);
    if (kind == NewDirectoryMarker) {
      markerPending = true;
      return 0;
    }
    if (++table.count == kMaxDirectories && limited) {
      return context.errorAt(TooManyDirectories, position, context.name);
    }
    return beginDirectory(table.count, position) ? 0 : UnexpectedEndOfFile;
  }

  int onLine(LineKind kind, int64_t position) {
    // A header starts a directory of its own; any other line that held a keyword is one that the
    // merge pass must look at whole.
    bool held = context.classifier.plainKeywordLines != keywordLines;
    keywordLines = context.classifier.plainKeywordLines;
    if (held && !((kind == DirectoryHeader || kind == NewDirectoryMarker) && !inComment)) {
      keywordSeen = true;
    }
    switch (kind) {
      case CommentStart:
      case NoCopyCommentStart:
        if (inComment) return context.errorAt(NestedComment, position);
        inComment = true;
        commentStart = position;
        break;
      case CommentEnd:
        if (!inComment) return context.errorAt(UnexpectedEndComment, position);
        inComment = false;
        break;
      case DirectoryHeader:
      case NewDirectoryMarker:
        if (!inComment) return atHeader(kind, position);
        break;
      case Blank:
        if (headerOpen) return 0;
        break;
      default:
        break;
    }
    countLine(position);
    return 0;
  }

  int first() {
    int64_t position = input.position();
    if (!readLine()) return 1;
    if (implicitTop) return firstWithoutHeader(position);
    if (context.classify() == NewDirectoryMarker) {
      position = input.position();
      if (!readLine()) return UnexpectedEndOfFile;
      context.classify();
    }
    // Whatever it is, this line is the first header (with option T it may be anything).
    context.screen.showProgress(keptColumn, context.name);
    return beginDirectory(0, position) ? 0 : UnexpectedEndOfFile;
  }

  // A listing's ".", from the line just read at position, or from the line after it when that
  // is a new-directory marker: no header line, no header block, every line counted.
  int firstWithoutHeader(int64_t position) {
    LineKind kind = context.classify();
    bool marker = kind == NewDirectoryMarker;
    DirectoryRecord& record = table.clearedRecord(0);
    table.names.append(".");
    record.headerPosition = marker ? input.position() : position;
    record.flags = noHeaderLine;
    current = &record;
    context.screen.showProgress(keptColumn, table.names.last());
    return marker ? 0 : onLine(kind, position);
  }

  // After the first header, a plain file line's name is of no use to the pass; nor, in a
  // listing once a header block has closed, whether a line is an entry or names no file: both
  // count alike, so such a line is not read as an entry (but with the plain scans, the
  // reference, which take no shortcut).
  template <bool kListing>
  int rest() {
    const LineHints hints{.plainFileNamesUnused = true};
    bool trusted = kListing && !context.classifier.scan.plain();
    for (;;) {
      int64_t position = input.position();
      if (!readLine()) return 0;
      LineKind kind = trusted && !headerOpen && !mayBeMarkupOrHeader(context.line)
                          ? FileLine
                          : context.classify(hints);
      if (int status = onLine(kind, position)) return status;
    }
  }

  int run() {
    table.count = 0;
    table.names.clear();
    table.clearedRecord(0);
    if (int status = first()) return status == 1 ? 0 : status;
    bool listing = context.classifier.active == HeaderFormat::Listing;
    if (int status = listing ? rest<true>() : rest<false>()) return status;
    if (inComment) return context.errorAt(MissingEndComment, commentStart);
    if (int status = checkLineCount()) return status;
    endDirectory(input.position());
    ++table.count;
    context.screen.moveToColumn(keptColumn);
    return 0;
  }
};

}  // namespace

int readDirectoryTable(ReadingContext& context, InputFile& input, DirectoryTable& table,
                       bool implicitTop) {
  ReadPass pass{context, input, table, context.screen.column()};
  pass.implicitTop = implicitTop;
  int status = pass.run();
  // A failed read is not the end of the file, whatever the pass made of it.
  return input.readError() ? ReadFailure : status;
}

}  // namespace korven
