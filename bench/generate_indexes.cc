// Realistic inputs for timing the two programs.
//   generate_indexes pair DIR       DIR/older.idx and DIR/newer.idx: 230 directories of close to
//                                   500 lines, with marks, new, deleted and replaced files and
//                                   directories
//   generate_indexes pair DIR DIRECTORIES FILES
//                                   the same with at least DIRECTORIES directories on each side
//                                   of FILES file lines each (more than the limits allow)
//   generate_indexes marked MIB FILE  an index of about MIB mebibytes full of the comparer's markup
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

std::mt19937 random(2026);

int pick(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

std::string fileName(int directory, int file) {
  static const char* stems[] = {"ARC", "UTIL", "GAME", "DOC", "SRC", "PAT", "FNT", "SND"};
  char name[32];
  std::snprintf(name, sizeof name, "%s%03d_%02d.%s", stems[file % 8], file, directory % 100,
                file % 3 == 0   ? "ZIP"
                : file % 3 == 1 ? "LZH"
                                : "ARC");
  return name;
}

std::string fileLine(const std::string& marks, const std::string& name, int version) {
  char line[160];
  std::snprintf(line, sizeof line, "%s%-14s %7d  %02d-%02d-9%d  %s version %d", marks.c_str(),
                name.c_str(), 1000 + pick(0, 900000), pick(1, 12), pick(1, 28), pick(0, 4),
                "Collection of tools and notes for the hobbyist,", version);
  return line;
}

std::string marks() {
  static const char* choices[] = {"", "", "", "", "", "@", "^", "^-", "%", "?"};
  return choices[pick(0, 9)];
}

void writeDirectory(FILE* older, FILE* newer, int number, int files) {
  bool isNew = number % 37 == 5;
  bool isGone = number % 41 == 7;
  std::string header = "Directory /pub/area" + std::to_string(number) + "\r\n";
  if (!isNew) std::fputs(header.c_str(), older);
  if (!isGone) std::fputs(header.c_str(), newer);
  for (int file = 0; file < files; ++file) {
    std::string name = fileName(number, file);
    int kind = pick(0, 99);
    std::string text = fileLine(marks(), name, 1);
    if (!isNew && kind != 0) std::fprintf(older, "%s\r\n", text.c_str());
    if (isGone || kind == 1) continue;  // deleted in the newer index
    std::string newerText = kind == 2 ? fileLine("", name + "X", 2) : fileLine("", name, 1);
    std::fprintf(newer, "%s\r\n", newerText.c_str());
    if (file % 50 == 0) {
      std::fputs("\tcontinued description of the file above\r\n", newer);
      if (!isNew) std::fputs("\tcontinued description of the file above\r\n", older);
    }
  }
}

// directories 0: the maximal pair, 236 directories of 488 files, about 230 on each side, a few only
// in the older index and a few only in the newer.
int pair(const std::string& dir, int directories, int files) {
  FILE* older = std::fopen((dir + "/older.idx").c_str(), "wb");
  FILE* newer = std::fopen((dir + "/newer.idx").c_str(), "wb");
  if (!older || !newer) return 1;
  std::fputs("Hobbyist archive, complete listing\r\n\r\n", older);
  std::fputs("Hobbyist archive, complete listing\r\n\r\n", newer);
  if (directories == 0) {
    for (int number = 0; number < 236; ++number) writeDirectory(older, newer, number, files);
  } else {
    for (int number = 0, olderCount = 0, newerCount = 0;
         olderCount < directories || newerCount < directories; ++number) {
      olderCount += number % 37 != 5;
      newerCount += number % 41 != 7;
      writeDirectory(older, newer, number, files);
    }
  }
  return std::fclose(older) == 0 && std::fclose(newer) == 0 ? 0 : 1;
}

int marked(long mebibytes, const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return 1;
  long long target = mebibytes * 1024LL * 1024LL;
  long long written = 0;
  for (int number = 0; written < target; ++number) {
    std::string block;
    if (number % 4 == 0) block += "** NEW DIRECTORY **\r\n";
    block += "Directory /pub/area" + std::to_string(number) + "\r\n";
    for (int file = 0; file < 400; ++file) {
      block += (file % 7 == 0 ? "**NEW** " : "") + fileLine(marks(), fileName(number, file), 1);
      block += "\r\n";
    }
    block += "#COMMENT NOCOPY\r\n** Deleted or replaced files from directory /PUB/AREA\r\n";
    for (int file = 0; file < 6; ++file) block += fileLine("", fileName(number, file), 0) + "\r\n";
    block += "#ENDCOMMENT\r\n\r\n";
    std::fwrite(block.data(), 1, block.size(), out);
    written += static_cast<long long>(block.size());
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string what = argc > 1 ? argv[1] : "";
  if (what == "pair" && argc == 3) return pair(argv[2], 0, 488);
  if (what == "pair" && argc == 5) return pair(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (what == "marked" && argc == 4) return marked(std::atol(argv[2]), argv[3]);
  std::fprintf(stderr, "usage: generate_indexes pair DIR [DIRECTORIES FILES] | marked MIB FILE\n");
  return 2;
}
