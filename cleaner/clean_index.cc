#include "cleaner/clean_index.h"

#include <string_view>

#include "cleaner/ascii.h"
#include "cleaner/directive.h"
#include "cleaner/unchanged_run.h"

namespace korsweep {

namespace {

// Lines that are left out whole. Only these leading characters are compared, so the
// blank after the colon, and the colon of the file form, are not required.
constexpr std::string_view kRemovedMarkers[] = {
    "** NEW DIRECTORY **",
    "** DIRECTORY NOT FOUND:",
    "** FILE NOT FOUND",
};
constexpr std::string_view kNewFilePrefix = "**NEW** ";
// What follows a prefix is read as a line of its own, so a line's start must hold both.
static_assert(kStartLength >= kNewFilePrefix.size() + kRuleLength);
constexpr std::size_t kMostMarks = 10;

bool isSeparator(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The marks a user typed in front of a new-file prefix, as in "@**NEW** STARS.ZIP": one to ten
// characters, the first no '#', none a separator or '*', right before the prefix. Their count,
// or 0 when the line has none.
std::size_t marksBeforePrefix(std::string_view line) {
  if (line.empty() || line[0] == '#') return 0;
  std::size_t star = line.substr(0, kMostMarks + 1).find('*');
  if (star == std::string_view::npos || star == 0) return 0;
  for (std::size_t i = 0; i < star; ++i) {
    if (isSeparator(line[i])) return 0;
  }
  return startsWithIgnoringCase(line.substr(star), kNewFilePrefix) ? star : 0;
}

struct Filter {
  LineWriter& output;
  const CleanerOptions& options;
  const WideScan& scan;
  CleanerCounters& counters;
  CommentState state = CommentState::Outside;
  bool kept = false;  // the current line is written: its rest and its line end follow
};

void keep(Filter& filter, std::string_view text) {
  filter.output.write(text);
  filter.kept = true;
}

void removeCommentLine(Filter& filter) {
  ++filter.counters.completeLinesRemoved;
  ++filter.counters.commentLinesRemoved;
}

void copyableCommentLine(Filter& filter, std::string_view line) {
  if (filter.options.cleanAllComments) {
    removeCommentLine(filter);
  } else {
    keep(filter, line);
  }
}

void applyMarkerRules(Filter& filter, std::string_view line) {
  for (std::string_view marker : kRemovedMarkers) {
    if (startsWithIgnoringCase(line, marker)) {
      ++filter.counters.completeLinesRemoved;
      return;
    }
  }
  // A file line keeps its prefix when what follows it would read as a comment directive.
  if (startsWithIgnoringCase(line, kNewFilePrefix) &&
      recognizeDirective(line.substr(kNewFilePrefix.size(), kRuleLength)) ==
          CleanerDirective::NoDirective) {
    keep(filter, line.substr(kNewFilePrefix.size()));
    ++filter.counters.partialLinesRemoved;
    return;
  }
  // The prefix goes from behind the marks as from the line's start.
  if (std::size_t marks = marksBeforePrefix(line)) {
    keep(filter, line.substr(0, marks));
    filter.output.write(line.substr(marks + kNewFilePrefix.size()));
    ++filter.counters.partialLinesRemoved;
    return;
  }
  keep(filter, line);
}

CleanerError outside(Filter& filter, CleanerDirective directive, std::string_view line) {
  switch (directive) {
    case CleanerDirective::Comment:
      copyableCommentLine(filter, line);
      filter.state = CommentState::InCopyableComment;
      return CleanerError::None;
    case CleanerDirective::CommentNocopy:
      removeCommentLine(filter);
      filter.state = CommentState::InNocopyComment;
      return CleanerError::None;
    case CleanerDirective::EndComment:
      return CleanerError::UnexpectedEndComment;
    case CleanerDirective::NoDirective:
      break;
  }
  applyMarkerRules(filter, line);
  return CleanerError::None;
}

// Inside a copyable block the lines stand as written: no marker rules.
CleanerError inCopyable(Filter& filter, CleanerDirective directive, std::string_view line) {
  if (directive == CleanerDirective::Comment || directive == CleanerDirective::CommentNocopy) {
    return CleanerError::NestedComment;
  }
  copyableCommentLine(filter, line);
  if (directive == CleanerDirective::EndComment) filter.state = CommentState::Outside;
  return CleanerError::None;
}

CleanerError inNocopy(Filter& filter, CleanerDirective directive) {
  if (directive == CleanerDirective::Comment || directive == CleanerDirective::CommentNocopy) {
    return CleanerError::NestedComment;
  }
  removeCommentLine(filter);
  if (directive == CleanerDirective::EndComment) filter.state = CommentState::Outside;
  return CleanerError::None;
}

// Decides from the start of a line (at least kStartLength characters, or all of it) where the
// whole line goes, and writes what is kept of the start.
CleanerError cleanStart(Filter& filter, std::string_view start) {
  filter.kept = false;
  CleanerDirective directive = recognizeDirective(start.substr(0, kRuleLength));
  switch (filter.state) {
    case CommentState::Outside:
      return outside(filter, directive, start);
    case CommentState::InCopyableComment:
      return inCopyable(filter, directive, start);
    case CommentState::InNocopyComment:
      return inNocopy(filter, directive);
  }
  return CleanerError::None;
}

CleanerError cleanLine(Filter& filter, std::string_view line) {
  CleanerError error = cleanStart(filter, line);
  if (filter.kept) filter.output.endLine();
  return error;
}

// A line as the reader hands it out: whole, or its start followed by its rest, which goes where
// the start went. Its line end may be the first one of the file, known only once it is read.
CleanerError cleanRead(Filter& filter, LineReader& input, const LineStart& line) {
  CleanerError error = cleanStart(filter, line.text);
  if (error != CleanerError::None) return error;
  std::string_view piece;
  // Nothing more is read once the output has failed.
  while (!line.whole && !filter.output.failed() && input.readRest(piece)) {
    if (filter.kept) filter.output.write(piece);
  }
  filter.output.setLineEnd(input.lineEnd());
  if (filter.kept) filter.output.endLine();
  return CleanerError::None;
}

// Whether the filter writes a line that begins with first unchanged, in the current state.
// Outside a block only directives ('#') and markers ('*') change; in a copyable block that is
// kept only directives; everything else is written as it stands.
inline bool writtenUnchanged(const Filter& filter, char first) {
  switch (filter.state) {
    case CommentState::Outside:
      return first != '#' && first != '*';
    case CommentState::InCopyableComment:
      return first != '#' && !filter.options.cleanAllComments;
    case CommentState::InNocopyComment:
      return false;
  }
  return false;
}

// A line that begins with the new-file prefix and goes on with no directive loses the prefix and
// is otherwise written as it stands when its line end is the output's. For such a line at `at`,
// the end of the run of unchanged lines that its rest begins; otherwise nullptr.
const char* afterStrippedPrefix(const WideScan& scan, const char* at, const char* end, bool crLf) {
  std::size_t size = kNewFilePrefix.size();
  if (static_cast<std::size_t>(end - at) <= size || at[size] == '#' ||
      !startsWithIgnoringCase(std::string_view(at, size), kNewFilePrefix)) {
    return nullptr;
  }
  const char* next = scan.endOfUnchangedRun(at + size, end, crLf, ' ');
  return next == at + size ? nullptr : next;
}

// Cleans the lines that stand whole in the reader's buffer, as long as each is simple: its line
// feed is in the buffer and it holds no carriage return but one right before its line feed.
// Such a line, without its line end, is what readLine() would deliver. A simple line that the
// filter writes unchanged and whose stored line end is the output's joins a run that is written
// in one piece; any other simple line goes through the filter like a line read. Stops, having
// consumed what it handled, at the first line that is not simple or at a fault. Where the state
// writes ordinary lines as they stand, the wide scan passes over whole runs of them at once, and
// a new-file prefix that only goes is cut out of a run rather than ending it.
CleanerError cleanBuffered(Filter& filter, LineReader& input) {
  std::string_view data = input.buffered();
  const char* at = data.data();
  const char* end = at + data.size();
  const char* run = at;
  bool crLf = filter.output.lineEnd().size() == 2;
  CleanerError error = CleanerError::None;
  while (at != end) {
    if (writtenUnchanged(filter, ' ')) {
      at = filter.scan.endOfUnchangedRun(at, end, crLf);
      // Each line that only loses its prefix ends one run and begins the next, which reaches to
      // the next line that does not qualify.
      while (at != end && filter.state == CommentState::Outside) {
        const char* next = afterStrippedPrefix(filter.scan, at, end, crLf);
        if (next == nullptr) break;
        filter.output.write(std::string_view(run, static_cast<std::size_t>(at - run)));
        ++filter.counters.partialLinesRemoved;
        run = at + kNewFilePrefix.size();
        at = next;
      }
      if (at == end) break;
    }
    const char* stop = findLineEnd(at, end);
    if (stop == end) break;
    auto length = static_cast<std::size_t>(stop - at);
    const char* lineFeed = stop;
    if (*stop == '\r') {
      if (stop + 1 == end || stop[1] != '\n') break;
      ++lineFeed;
    }
    bool endKept = (*stop == '\r') == crLf;
    if (endKept && writtenUnchanged(filter, length == 0 ? '\n' : *at) &&
        (filter.state != CommentState::Outside ||
         marksBeforePrefix(std::string_view(at, length)) == 0)) {
      at = lineFeed + 1;
      continue;
    }
    filter.output.write(std::string_view(run, static_cast<std::size_t>(at - run)));
    error = cleanLine(filter, std::string_view(at, length));
    at = run = lineFeed + 1;
    if (error != CleanerError::None) break;
  }
  filter.output.write(std::string_view(run, static_cast<std::size_t>(at - run)));
  input.consume(static_cast<std::size_t>(at - data.data()));
  return error;
}

CleanerError endOfInput(const Filter& filter, const LineReader& input) {
  bool unterminated = filter.state != CommentState::Outside && !input.failed();
  return unterminated ? CleanerError::UnterminatedComment : CleanerError::None;
}

}  // namespace

CleanerError cleanIndex(LineReader& input, LineWriter& output, const CleanerOptions& options,
                        const WideScan& scan, CleanerCounters& counters) {
  Filter filter{output, options, scan, counters};
  LineStart line;
  for (;;) {
    if (CleanerError error = cleanBuffered(filter, input); error != CleanerError::None) {
      return error;
    }
    // Once the output has failed nothing more is read: the failure ends the run.
    if (output.failed()) return CleanerError::None;
    // A line that is not simple, or the first of the next buffer.
    if (!input.readLine(line)) break;
    if (CleanerError error = cleanRead(filter, input, line); error != CleanerError::None) {
      return error;
    }
  }
  return endOfInput(filter, input);
}

CleanerError cleanIndexLineByLine(LineReader& input, LineWriter& output,
                                  const CleanerOptions& options, CleanerCounters& counters) {
  const WideScan scan = scanOfWidth(ScanWidth::Plain);  // the filter alone passes over no run
  Filter filter{output, options, scan, counters};
  LineStart line;
  while (!output.failed() && input.readLine(line)) {
    CleanerError error = cleanRead(filter, input, line);
    if (error != CleanerError::None) return error;
  }
  return output.failed() ? CleanerError::None : endOfInput(filter, input);
}

}  // namespace korsweep
