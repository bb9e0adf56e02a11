/*
 * Pins down which lines count as comment directives, and the character rules beneath that
 * decision. Two tables of lines, one accepted and one refused, go through matchCommentDirective;
 * the other tests check the separators, the case folding and the bounded comparison on their own.
 * The separator and folding tests run through every char value, so a changed rule shows up there
 * even when no directive line uses that character.
 */
#include "comparer/reading/markup.h"

#include <gtest/gtest.h>

#include <string>

namespace korven {
namespace {

struct DirectiveCase {
  std::string line;
  LineKind kind;
};

TEST(MatchCommentDirective, RecognisesTheThreeDirectives) {
  // The last line is 8 + 115 + 6 = 129 characters, exactly kRuleLength; one more blank would cut
  // NOCOPY short and give CommentStart.
  const DirectiveCase cases[] = {
      {"#COMMENT", CommentStart},
      {"#comment nocopy", NoCopyCommentStart},
      {"#Comment NoCopy extra words", NoCopyCommentStart},
      {"#COMMENT NOCOPYX", CommentStart},
      {"#COMMENT some NOCOPY", CommentStart},
      {"#COMMENT   ", CommentStart},
      {"#ENDCOMMENT", CommentEnd},
      {"#endcomment trailing text", CommentEnd},
      {"#EndComment NOCOPY", CommentEnd},
      // Separators between "#" and the keyword are skipped; every one of the six counts.
      {"# COMMENT", CommentStart},
      {"#\t\v\f\r\nCOMMENT\tNOCOPY", NoCopyCommentStart},
      {"#COMMENT\vnocopy", NoCopyCommentStart},
      {"#COMMENT\fNOCOPY", NoCopyCommentStart},
      {"#\rENDCOMMENT", CommentEnd},
      // A full-length line still has its second token seen.
      {"#COMMENT" + std::string(115, ' ') + "NOCOPY", NoCopyCommentStart},
  };
  for (const DirectiveCase& c : cases) {
    EXPECT_EQ(matchCommentDirective(c.line.c_str()), c.kind) << '"' << c.line << '"';
  }
}

TEST(MatchCommentDirective, RefusesEverythingElse) {
  // The literal is split after \xA0 because a hex escape takes in every hex digit that follows,
  // and the C of COMMENT is one.
  const DirectiveCase cases[] = {
      {"", Blank},
      {" #COMMENT", Blank},
      {"\t#ENDCOMMENT", Blank},
      {"#", Blank},
      {"#\t\t", Blank},
      {"#  ", Blank},
      {"#COMMENTS", Blank},
      {"#COMMENTNOCOPY", Blank},
      {"#END COMMENT", Blank},
      {"#ENDCOMMENTS", Blank},
      {"#NOCOPY", Blank},
      {"##COMMENT", Blank},
      {"COMMENT", Blank},
      {"**NEW** #COMMENT", Blank},
      // Only the six separators split tokens, and only a to z fold.
      {"#COMMENT\x01NOCOPY", Blank},
      {"#\xA0"
       "COMMENT",
       Blank},
      {"#COMM\xC9NT", Blank},
  };
  for (const DirectiveCase& c : cases) {
    EXPECT_EQ(matchCommentDirective(c.line.c_str()), c.kind) << '"' << c.line << '"';
  }
}

TEST(TokenDelimiters, AreExactlyTheSixSeparators) {
  const std::string delimiters = " \t\n\v\f\r";
  // The counter is an int because a signed char could not reach 128 to end the loop.
  for (int c = -128; c < 128; ++c) {
    char character = static_cast<char>(c);
    bool expected = c != 0 && delimiters.find(character) != std::string::npos;
    EXPECT_EQ(isTokenDelimiter(character), expected) << c;
  }
}

TEST(CaseFolding, ChangesOnlyAsciiLetters) {
  for (int c = -128; c < 128; ++c) {
    char character = static_cast<char>(c);
    char expected = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : character;
    EXPECT_EQ(toUpperAscii(character), expected) << c;
  }
}

TEST(EqualsIgnoringCase, ComparesTheGivenLength) {
  struct Case {
    const char* a;
    const char* b;
    size_t length;
    bool equal;
  };
  // The pairs "@" and "`", "[" and "{", and the two accented bytes differ by 0x20, just as a
  // letter and its capital do, so folding by that bit alone would fail here. With "ab" and length
  // 3, the terminating NUL is compared with "c".
  const Case cases[] = {
      {"directory", "DIRECTORY", 9, true},
      {"DiReCtOrY", "dIrEcToRy", 9, true},
      {"abX", "ABy", 2, true},
      {"abX", "ABy", 3, false},
      {"", "x", 0, true},
      {"ab", "abc", 3, false},
      {"abc", "ab", 3, false},
      {"a\0b", "A\0B", 3, true},  // a NUL is compared like any other character
      {"a\0b", "A\0c", 3, false},
      {"\xE9", "\xC9", 1, false},
      {"@", "`", 1, false},
      {"[", "{", 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equalsIgnoringCase(c.a, c.b, c.length), c.equal)
        << '"' << c.a << "\" \"" << c.b << "\" " << c.length;
  }
}

}  // namespace
}  // namespace korven
