/*
 * Writes the legend block into the new index, either from a fixed table or by asking at the
 * console for one description per character. The option for no legend is tested first, then the
 * one for a custom set, and the default block is what remains. Each answer goes from the keyboard
 * into the index after its character and a tab.
 */
#include "comparer/frontend/legend.h"

namespace korven {

namespace {

constexpr const char* kDefaultLegend[] = {
    "#COMMENT NOCOPY",
    "Special file indicators:",
    "  @   get next time",
    "  %   get some time in the future",
    "  ^   already downloaded",
    "  ^-  downloaded and deleted (some of these may be marked as ^)",
    "  ?   unknown/undecided (possibly download)",
    "#ENDCOMMENT",
    "",
};

// Room for 79 characters of a line; the rest of a longer one answers the next question.
constexpr size_t kKeyboardCapacity = 80;

}  // namespace

void writeLegend(const ComparerOptions& options, OutputFile& newIndex, ConsoleWindow& console,
                 InputFile& keyboard) {
  if (options.has(noLegend)) return;
  if (options.has(customSet)) {
    writeSpecialLegend(options, newIndex, console, keyboard);
    return;
  }
  for (const char* line : kDefaultLegend) newIndex.writeLine(line);
}

void writeSpecialLegend(const ComparerOptions& options, OutputFile& newIndex,
                        ConsoleWindow& console, InputFile& keyboard) {
  const char* set = options.SpecialCharacterSet;
  // Leaves before the heading, so an empty set gives no block at all.
  if (*set == '\0') return;
  newIndex.writeLine("#COMMENT NOCOPY");
  newIndex.writeLine("Special file indicators:");
  console.writeLine("Enter descriptions for special characters:");
  for (; *set != '\0'; ++set) {
    newIndex.write(*set);
    newIndex.write('\t');
    console.write(std::string_view(set, 1));
    console.write("   ");
    // Shows the question before readLine waits for the answer.
    console.flush();
    char description[kKeyboardCapacity];
    // Once the keyboard input has ended every description is empty.
    size_t length;
    keyboard.readLine(description, kKeyboardCapacity, &length);
    newIndex.write(std::string_view(description, length));
    newIndex.endLine();
  }
  newIndex.writeLine("#ENDCOMMENT");
  console.endLine();
}

}  // namespace korven
