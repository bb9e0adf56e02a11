/*
 * Writes an index error to the screen in one or two lines; the input serves to turn the noted
 * position into a line number.
 */
#include "comparer/reading/index_error.h"

#include "comparer/reading/reader_error.h"

namespace korven {

void reportIndexError(ReadingContext& context, InputFile& input, int code, std::string_view shown) {
  Screen& screen = context.screen;
  screen.write("Error in file ");
  screen.write(shown);
  screen.write(": ");
  screen.writeLine(readerMessage(code));
  // The codes are negative, so TooManyDirectories (-2) is the upper bound and UnexpectedEndComment
  // (-6) the lower. For a code outside them, such as -1, errorPlace is not read.
  if (code > TooManyDirectories || code < UnexpectedEndComment) return;
  const IndexErrorPlace& place = context.errorPlace;
  screen.write("  line ");
  screen.writeNumber(static_cast<uint64_t>(input.lineNumberAt(place.position)));
  screen.write(": ");
  switch (code) {
    case TooManyDirectories:
      screen.write("directory ");
      screen.write(place.directory);
      screen.writeLine(" is the 231st; --no-limits lifts the limit");
      break;
    case TooManyLines:
      screen.write("directory ");
      screen.write(place.directory);
      screen.writeLine(" has more than 500 lines; --no-limits lifts the limit");
      break;
    case NestedComment:
      screen.writeLine("#COMMENT inside a comment block");
      break;
    case MissingEndComment:
      screen.writeLine("this comment block has no #ENDCOMMENT");
      break;
    // Of the five codes that pass the range check four have their own case, which leaves
    // UnexpectedEndComment.
    default:
      screen.writeLine("#ENDCOMMENT outside a comment block");
      break;
  }
}

}  // namespace korven
