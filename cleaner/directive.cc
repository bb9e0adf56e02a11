#include "cleaner/directive.h"

#include "cleaner/ascii.h"

namespace korsweep {

namespace {

// Only blanks and tabs part words: "#COMMENT," is one word and so no directive.
bool isSeparator(char c) {
  return c == ' ' || c == '\t';
}

// The word at or after `at`; `at` moves past it.
std::string_view nextWord(std::string_view text, std::size_t& at) {
  while (at < text.size() && isSeparator(text[at])) ++at;
  std::size_t start = at;
  while (at < text.size() && !isSeparator(text[at])) ++at;
  return text.substr(start, at - start);
}

}  // namespace

CleanerDirective recognizeDirective(std::string_view line) {
  if (line.empty() || line[0] != '#') return CleanerDirective::NoDirective;
  std::size_t at = 1;
  std::string_view keyword = nextWord(line, at);
  if (equalsIgnoringCase(keyword, "COMMENT")) {
    return equalsIgnoringCase(nextWord(line, at), "NOCOPY") ? CleanerDirective::CommentNocopy
                                                            : CleanerDirective::Comment;
  }
  if (equalsIgnoringCase(keyword, "ENDCOMMENT")) return CleanerDirective::EndComment;
  return CleanerDirective::NoDirective;
}

}  // namespace korsweep
