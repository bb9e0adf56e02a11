#include "cleaner/clean_index.h"

#include <string_view>

#include "cleaner/ascii.h"
#include "cleaner/directive.h"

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

struct Filter {
  LineWriter& output;
  const CleanerOptions& options;
  CleanerCounters& counters;
  CommentState state = CommentState::Outside;
};

void removeCommentLine(Filter& filter) {
  ++filter.counters.completeLinesRemoved;
  ++filter.counters.commentLinesRemoved;
}

void copyableCommentLine(Filter& filter, std::string_view line) {
  if (filter.options.cleanAllComments) {
    removeCommentLine(filter);
  } else {
    filter.output.writeLine(line);
  }
}

void applyMarkerRules(Filter& filter, std::string_view line) {
  for (std::string_view marker : kRemovedMarkers) {
    if (startsWithIgnoringCase(line, marker)) {
      ++filter.counters.completeLinesRemoved;
      return;
    }
  }
  if (startsWithIgnoringCase(line, kNewFilePrefix)) {
    filter.output.writeLine(line.substr(kNewFilePrefix.size()));
    ++filter.counters.partialLinesRemoved;
    return;
  }
  filter.output.writeLine(line);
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

CleanerError cleanLine(Filter& filter, std::string_view line) {
  CleanerDirective directive = recognizeDirective(line);
  switch (filter.state) {
    case CommentState::Outside:
      return outside(filter, directive, line);
    case CommentState::InCopyableComment:
      return inCopyable(filter, directive, line);
    case CommentState::InNocopyComment:
      return inNocopy(filter, directive);
  }
  return CleanerError::None;
}

}  // namespace

CleanerError cleanIndex(LineReader& input, LineWriter& output, const CleanerOptions& options,
                        CleanerCounters& counters) {
  Filter filter{output, options, counters};
  LineBuffer line;
  while (input.readLine(line)) {
    CleanerError error = cleanLine(filter, line.view());
    if (error != CleanerError::None) return error;
  }
  bool unterminated = filter.state != CommentState::Outside && !input.failed();
  return unterminated ? CleanerError::UnterminatedComment : CleanerError::None;
}

}  // namespace korsweep
