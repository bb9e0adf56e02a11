#include "cleaner/clean_index.h"

#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  // A file line keeps its prefix when what follows it would read as a comment directive.
  if (startsWithIgnoringCase(line, kNewFilePrefix) &&
      recognizeDirective(line.substr(kNewFilePrefix.size())) == CleanerDirective::NoDirective) {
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

// The first carriage return or line feed in [at, limit), or limit.
inline const char* findLineEndByte(const char* at, const char* limit) {
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  for (; limit - at >= 16; at += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    int found = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn)));
    if (found != 0) return at + __builtin_ctz(static_cast<unsigned>(found));
  }
#endif
  for (; at < limit; ++at) {
    if (*at == '\n' || *at == '\r') return at;
  }
  return limit;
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

// Cleans the whole lines that stand in the reader's buffer, as long as each is simple: its line
// feed is in the buffer, it holds fewer than LineBuffer::kMaxLength characters (so it is one
// piece, with no empty piece after it) and no carriage return but one right before its line
// feed. Such a line, without its line end, is what readLine() would deliver. A simple line that
// the filter writes unchanged and whose stored line end is the output's joins a run that is
// written in one piece; any other simple line goes through the filter like a line read. Stops,
// having consumed what it handled, at the first line that is not simple or at a fault.
CleanerError cleanBuffered(Filter& filter, LineReader& input) {
  std::string_view data = input.buffered();
  const char* at = data.data();
  const char* end = at + data.size();
  const char* run = at;
  bool crLf = filter.output.lineEnd().size() == 2;
  // Characters, a carriage return and a line feed.
  constexpr std::size_t kReach = LineBuffer::kMaxLength + 1;
  CleanerError error = CleanerError::None;
  while (at != end) {
    const char* limit = static_cast<std::size_t>(end - at) > kReach ? at + kReach : end;
    const char* stop = findLineEndByte(at, limit);
    auto length = static_cast<std::size_t>(stop - at);
    if (stop == limit || length >= LineBuffer::kMaxLength) break;
    const char* lineFeed = stop;
    if (*stop == '\r') {
      if (stop + 1 == end || stop[1] != '\n') break;
      ++lineFeed;
    }
    bool endKept = (*stop == '\r') == crLf;
    if (endKept && writtenUnchanged(filter, length == 0 ? '\n' : *at)) {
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
                        CleanerCounters& counters) {
  Filter filter{output, options, counters};
  LineBuffer line;
  for (;;) {
    if (CleanerError error = cleanBuffered(filter, input); error != CleanerError::None) {
      return error;
    }
    // A line that is not simple, or the first of the next buffer.
    if (!input.readLine(line)) break;
    if (CleanerError error = cleanLine(filter, line.view()); error != CleanerError::None) {
      return error;
    }
  }
  return endOfInput(filter, input);
}

CleanerError cleanIndexLineByLine(LineReader& input, LineWriter& output,
                                  const CleanerOptions& options, CleanerCounters& counters) {
  Filter filter{output, options, counters};
  LineBuffer line;
  while (input.readLine(line)) {
    CleanerError error = cleanLine(filter, line.view());
    if (error != CleanerError::None) return error;
  }
  return endOfInput(filter, input);
}

}  // namespace korsweep
