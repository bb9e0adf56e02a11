/*
 * Runs recognizeDirective() over a table of single lines: accepted spellings in mixed case or with
 * extra blanks and tabs, and near misses that must give NoDirective.
 */
#include "cleaner/directive.h"

#include <gtest/gtest.h>

namespace korsweep {
namespace {

TEST(DirectiveTest, Table) {
  using enum CleanerDirective;
  // Only the word right after COMMENT can make it CommentNocopy, and it must match whole: "COPY
  // NOCOPY" and "NOCOPYING" both leave a plain Comment.
  struct {
    const char* line;
    CleanerDirective expected;
  } cases[] = {
      {"#COMMENT", Comment},
      {"#comment", Comment},
      {"#CoMmEnT some title", Comment},
      {"#COMMENT NOCOPY", CommentNocopy},
      {"#comment nocopy", CommentNocopy},
      {"#  \tCOMMENT \t  NoCopy  extra words", CommentNocopy},
      {"#COMMENT NOCOPYING", Comment},
      {"#COMMENT COPY NOCOPY", Comment},
      {"#COMMENT\tNOCOPY", CommentNocopy},
      {"#ENDCOMMENT", EndComment},
      {"#endcomment trailing words", EndComment},
      {"# \t ENDCOMMENT", EndComment},
      {"", NoDirective},
      {"#", NoDirective},
      {"# \t ", NoDirective},
      {" #COMMENT", NoDirective},  // the '#' must come first
      {"\t#ENDCOMMENT", NoDirective},
      {"#COMMENTS", NoDirective},
      {"#COMMENT,NOCOPY", NoDirective},  // a comma belongs to the word
      {"#COMMENT, NOCOPY", NoDirective},
      {"#END COMMENT", NoDirective},
      {"#ENDCOMMENTS", NoDirective},
      {"#COMMENT\nNOCOPY", NoDirective},  // only blanks and tabs part words
      {"COMMENT", NoDirective},
  };
  for (const auto& test : cases) {
    // The quotes around the line make leading blanks and the empty line visible in a failure
    // message.
    EXPECT_EQ(recognizeDirective(test.line), test.expected) << '"' << test.line << '"';
  }
}

}  // namespace
}  // namespace korsweep
