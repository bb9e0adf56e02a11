// Comment directives as the cleaner recognises them: "#COMMENT", "#COMMENT NOCOPY" and
// "#ENDCOMMENT" at the very start of a line, in any case of letters, with blanks or tabs
// allowed after the '#' and between the words.
#pragma once

#include <string_view>

namespace korsweep {

enum class CleanerDirective { NoDirective = 0, Comment = 5, CommentNocopy = 6, EndComment = 7 };

CleanerDirective recognizeDirective(std::string_view line);

}  // namespace korsweep
