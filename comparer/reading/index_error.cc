#include "comparer/reading/index_error.h"

#include "comparer/reading/reader_error.h"

namespace korven {

void reportIndexError(ReadingContext& context, InputFile& input, int code, std::string_view shown) {
  Screen& console = context.console;
  console.write("Error in file ");
  console.write(shown);
  console.write(": ");
  console.writeLine(readerMessage(code));
  if (code > TooManyDirectories || code < UnexpectedEndComment) return;
  const IndexErrorPlace& place = context.errorPlace;
  console.write("  line ");
  console.writeNumber(static_cast<uint64_t>(input.lineNumberAt(place.position)));
  console.write(": ");
  switch (code) {
    case TooManyDirectories:
      console.write("directory ");
      console.write(place.directory);
      console.writeLine(" is the 231st; --no-limits lifts the limit");
      break;
    case TooManyLines:
      console.write("directory ");
      console.write(place.directory);
      console.writeLine(" has more than 500 lines; --no-limits lifts the limit");
      break;
    case NestedComment:
      console.writeLine("#COMMENT inside a comment block");
      break;
    case MissingEndComment:
      console.writeLine("this comment block has no #ENDCOMMENT");
      break;
    default:
      console.writeLine("#ENDCOMMENT outside a comment block");
      break;
  }
}

}  // namespace korven
