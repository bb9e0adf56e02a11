// The plain-line shortcut of the classifiers against their working-copy path, on generated
// lines under every format: same kind, same name, same line afterwards, same active classifier;
// without the names of plain file lines, the same but those names; and with the keyword search
// left out where the line counted as no keyword line, the same. Then classifyLine, which tells
// the usual plain line itself, against the plain scans.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "comparer/reading/line_classifier.h"

namespace korven {
namespace {

std::string generateLine(std::mt19937& random) {
  static const char* const kPieces[] = {"Directory",
                                        "directory",
                                        "DiReCtOrY",
                                        "DIRECTOR",
                                        "Subdirectory",
                                        "AREA:",
                                        "area:",
                                        "Area",
                                        "FILEAREA:",
                                        "AREA :",
                                        ":",
                                        " : ",
                                        "games",
                                        "readme.txt",
                                        "pub/new",
                                        "/pub",
                                        ".",
                                        "/",
                                        "**NEW** ",
                                        "**new**",
                                        "** NEW DIRECTORY **",
                                        "#COMMENT",
                                        "#endcomment",
                                        "#",
                                        "*",
                                        "@",
                                        " ",
                                        "  ",
                                        "\t",
                                        "\v",
                                        "\f",
                                        "\r",
                                        "\xe9",
                                        "\xc9",
                                        "x",
                                        "Y",
                                        "-",
                                        "_",
                                        "0123456789",
                                        "AREA: 12 Utilities",
                                        "Dir ",
                                        "ID",
                                        "dI",
                                        "ARC001.ZIP",
                                        "x : y",
                                        "Files in ",
                                        "files IN /pub",
                                        "DIRECTORY/",
                                        "a.b/c"};
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  std::string line;
  size_t pieces = pick(12);
  for (size_t i = 0; i < pieces; ++i) line += kPieces[pick(sizeof kPieces / sizeof kPieces[0])];
  if (pick(10) == 0) line += std::string(pick(140), pick(2) ? 'A' : ' ');
  if (pick(20) == 0) line += kPieces[pick(sizeof kPieces / sizeof kPieces[0])];
  if (pick(8) == 0) line.insert(pick(line.size() + 1), 1, '\0');
  return line;
}

TEST(ClassifierShortcut, SameAsTheWorkingCopyPath) {
  std::mt19937 random(11);
  const HeaderFormat formats[] = {HeaderFormat::AutoDetect, HeaderFormat::DirectoryKeyword,
                                  HeaderFormat::ColonForm, HeaderFormat::AreaKeyword,
                                  HeaderFormat::UserPattern};
  // Prefix and suffix, a prefix alone and a suffix alone.
  const char* const patterns[][2] = {{"Area ", ":"}, {"Files in ", ""}, {"", ":"}, {"#", "x"}};
  for (int round = 0; round < 200000; ++round) {
    std::string text = generateLine(random);
    HeaderPattern pattern;
    const char* const* chosen = patterns[round % 4];
    std::snprintf(pattern.prefixText, sizeof pattern.prefixText, "%s", chosen[0]);
    pattern.prefixLength = static_cast<int16_t>(std::strlen(chosen[0]));
    std::snprintf(pattern.suffixText, sizeof pattern.suffixText, "%s", chosen[1]);
    pattern.suffixLength = static_cast<int16_t>(std::strlen(chosen[1]));
    for (HeaderFormat format : formats) {
      Name names[2];
      LineKind kinds[2];
      HeaderFormat after[2];
      for (int way = 0; way < 2; ++way) {
        // The plain scans take the full steps.
        LineClassifier classifier{way == 0 ? widestScan() : scanOfWidth(ScanWidth::Plain), format,
                                  pattern};
        names[way].assign(std::string(kMaxNameLength, 'Q'));
        kinds[way] = classifier(text, names[way]);
        after[way] = classifier.active;
      }
      ASSERT_EQ(kinds[0], kinds[1]) << text << " format " << static_cast<int>(format);
      ASSERT_EQ(names[0].view(), names[1].view()) << text;
      ASSERT_EQ(after[0], after[1]) << text;
      // Without the names of plain file lines: the same kind and format, and every other name.
      LineClassifier unnamed{widestScan(), format, pattern};
      Name name;
      name.assign(std::string(kMaxNameLength, 'Q'));
      ASSERT_EQ(unnamed(text, name, {.plainFileNamesUnused = true}), kinds[0])
          << text << " format " << static_cast<int>(format);
      ASSERT_EQ(unnamed.active, after[0]) << text;
      if (kinds[0] != FileLine || !name.empty()) {
        ASSERT_EQ(name.view(), names[0].view()) << text;
      }
      // Where the line counted as no keyword line, leaving the keyword search out changes
      // nothing; a plain header always counts.
      LineClassifier counted{widestScan(), format, pattern};
      counted(text, name);
      if (counted.plainKeywordLines != 0) continue;
      bool plain = !text.empty() && text[0] != '#' && text[0] != '*';
      if (plain) {
        ASSERT_NE(kinds[0], DirectoryHeader) << text << " format " << static_cast<int>(format);
      }
      LineClassifier hinted{widestScan(), format, pattern};
      name.assign(std::string(kMaxNameLength, 'Q'));
      ASSERT_EQ(hinted(text, name, {.plainLinesHoldNoKeyword = true}), kinds[0])
          << text << " format " << static_cast<int>(format);
      ASSERT_EQ(name.view(), names[0].view()) << text;
      ASSERT_EQ(hinted.active, after[0]) << text;
    }
  }
}

// A file line as indexes hold them, with the variations the usual-line shortcut of classifyLine
// tells apart: where the first "." or "/" stands, how long the first token is and what ends it,
// the case of its letters, a keyword in it or after it, marks and markers in front.
std::string generateFileLine(std::mt19937& random) {
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  static const char* const kFronts[] = {"",  "",         "",          "@", "^-", "#",
                                        "*", "**NEW** ", "@**NEW** ", " ", "\t", "\v"};
  static const char* const kStems[] = {"ARC",           "readme",
                                       "Directory",     "DIRLST",
                                       "subdirectory",  "x",
                                       "pub/area",      "AREA:",
                                       "Files",         "abcdefghijklmnopqrstu",
                                       "Files in /pub", "fILES IN "};
  static const char* const kAfters[] = {" ",           "  ",          "\t",   "\f",
                                        "\r",          " : ",         ":",    "",
                                        "         : ", "\t\t\t\t:\t", "    ", "        "};
  static const char* const kRests[] = {"12345  01-02-93  tools", "prints the DIRECTORY tree",
                                       "AREA: 3 (bulletin board)", "sorted Directory of the disk",
                                       "in /pub/directory too"};
  std::string line = kFronts[pick(sizeof kFronts / sizeof kFronts[0])];
  line += kStems[pick(sizeof kStems / sizeof kStems[0])];
  if (pick(3) != 0) line += std::to_string(pick(1000));
  if (pick(4) != 0) line += pick(3) != 0 ? ".ZIP" : "/c";
  if (pick(5) == 0) line += "DIRECTORY";
  line += kAfters[pick(sizeof kAfters / sizeof kAfters[0])];
  line += kRests[pick(sizeof kRests / sizeof kRests[0])];
  if (pick(6) == 0) line += std::string(pick(140), 'z');
  for (char& c : line) {
    if (pick(4) == 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return line;
}

// classifyLine, which tells the usual plain line itself, under the widest scans and each hint
// against the plain scans, which take no shortcut: the same kind, name, line afterwards and
// format; without the names of plain file lines, the same but those names; and where the line
// counted as no keyword line, the same with the keyword search left out.
TEST(ClassifierShortcut, ClassifyLineSameAsThePlainScans) {
  std::mt19937 random(23);
  const HeaderFormat formats[] = {HeaderFormat::AutoDetect, HeaderFormat::DirectoryKeyword,
                                  HeaderFormat::ColonForm, HeaderFormat::AreaKeyword,
                                  HeaderFormat::UserPattern};
  HeaderPattern pattern;
  std::snprintf(pattern.prefixText, sizeof pattern.prefixText, "Files in ");
  pattern.prefixLength = 9;
  const LineHints hintSets[] = {{},
                                {.plainFileNamesUnused = true},
                                {.plainLinesHoldNoKeyword = true},
                                {.plainFileNamesUnused = true, .plainLinesHoldNoKeyword = true}};
  for (int round = 0; round < 100000; ++round) {
    std::string text = round % 2 == 0 ? generateFileLine(random) : generateLine(random);
    for (HeaderFormat format : formats) {
      LineClassifier reference{scanOfWidth(ScanWidth::Plain), format, pattern};
      Name referenceName;
      std::string_view referenceLine = text;
      LineKind kind = classifyLine(reference, referenceLine, referenceName);
      LineClassifier counted{widestScan(), format, pattern};
      Name unused;
      std::string_view countedLine = text;
      classifyLine(counted, countedLine, unused);
      bool keywordLine = counted.plainKeywordLines != 0;
      for (LineHints hints : hintSets) {
        if (hints.plainLinesHoldNoKeyword && keywordLine) continue;
        LineClassifier classifier{widestScan(), format, pattern};
        Name name;
        name.assign(std::string(kMaxNameLength, 'Q'));
        std::string_view line = text;
        ASSERT_EQ(classifyLine(classifier, line, name, hints), kind)
            << text << " format " << static_cast<int>(format);
        ASSERT_EQ(line, referenceLine) << text;
        ASSERT_EQ(classifier.active, reference.active) << text;
        if (!(hints.plainFileNamesUnused && kind == FileLine && name.empty())) {
          ASSERT_EQ(name.view(), referenceName.view())
              << text << " format " << static_cast<int>(format);
        }
        if (!hints.plainLinesHoldNoKeyword) {
          ASSERT_EQ(classifier.plainKeywordLines, counted.plainKeywordLines) << text;
        }
      }
    }
  }
}

}  // namespace
}  // namespace korven
