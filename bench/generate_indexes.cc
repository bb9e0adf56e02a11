// Realistic inputs for timing the two programs.
//   generate_indexes pair DIR       DIR/older.idx and DIR/newer.idx: 230 directories of close to
//                                   500 lines, with marks, new, deleted and replaced files and
//                                   directories
//   generate_indexes pair DIR DIRECTORIES FILES
//                                   the same with at least DIRECTORIES directories on each side
//                                   of FILES file lines each (more than the limits allow)
//   generate_indexes variety DIR PROFILE FORMAT [DIRECTORIES LINES]
//                                   a pair of one kind of text (PROFILE: words, plain, colons,
//                                   long) under one header format (FORMAT: keyword, colon, area,
//                                   pattern; pattern also writes DIR/format.fmt), by default the
//                                   maximal shape, else DIRECTORIES of LINES lines each
//   generate_indexes listing DIR DIRECTORIES ENTRIES
//                                   DIR/older.lst and DIR/newer.lst, ls -lR listings of a tree of
//                                   DIRECTORIES directories and about ENTRIES entries, 1 % of the
//                                   entries new, deleted or changed
//   generate_indexes marked MIB FILE  an index of about MIB mebibytes full of the comparer's markup
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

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

// The spread of texts the comparer meets: each profile is one kind of index, written under each
// header format. Every profile keeps its headers the only lines that the format takes for
// headers: a description names its directory or area in words only where the format does not
// take that word for a header's, and a lone ":" stands second only outside the colon form.
struct Profile {
  const char* name;
  bool crlf;
  int markedPercent;      // file lines that carry the user's marks
  int keywordPercent;     // descriptions that name a directory or an area in words
  int colonPercent;       // file lines whose second token is a lone ":"
  int continuationEvery;  // a continuation line after every n-th file; 0 for none
  int renamedPercent;     // newer files under a new name: high for few matched files
  int newPercent;         // newer files the older index lacks
  int deletedPercent;     // older files the newer index lacks
  int shortestDescription;
  int longestDescription;  // past 129 characters a line is longer than the rules read
  bool columnHeadings;     // a heading and a ruler at the top of each directory
};

const Profile kProfiles[] = {
    {"words", false, 80, 60, 0, 50, 1, 1, 1, 20, 70, true},
    {"plain", true, 0, 0, 0, 0, 1, 1, 1, 5, 25, false},
    {"colons", true, 80, 20, 30, 4, 30, 5, 5, 20, 60, true},
    {"long", false, 0, 40, 5, 10, 30, 10, 10, 80, 200, false},
};

enum class Format { Keyword, Colon, Area, Pattern };

struct Variety {
  const Profile& profile;
  Format format;
  std::mt19937 random{7};
  FILE* older = nullptr;
  FILE* newer = nullptr;

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
  bool chance(int percent) { return pick(0, 99) < percent; }

  void put(FILE* file, const std::string& line) {
    std::fputs(line.c_str(), file);
    std::fputs(profile.crlf ? "\r\n" : "\n", file);
  }
  void both(const std::string& line) {
    put(older, line);
    put(newer, line);
  }

  std::string header(int number) {
    static const char* titles[] = {"Utilities", "Games", "Sources", "Documents", "Archivers"};
    std::string path = "/pub/cpm/area" + std::to_string(number);
    const char* title = titles[number % 5];
    switch (format) {
      case Format::Keyword:
        return "Directory " + path;
      case Format::Colon:
        return path + " : " + title;
      case Format::Area:
        return "File area: " + std::to_string(number) + "  " + title;
      case Format::Pattern:
        return "Files in " + path + ":";
    }
    return path;
  }

  // A phrase that names a directory or an area in words, as real descriptions do.
  std::string keywordPhrase(int directory, int file) {
    char text[80];
    switch (pick(0, format == Format::Area ? 4 : 5)) {
      case 0:
        std::snprintf(text, sizeof text, "file %d of directory %d", file, directory);
        break;
      case 1:
        std::snprintf(text, sizeof text, "Directory lister for CP/M");
        break;
      case 2:
        std::snprintf(text, sizeof text, "prints the DIRECTORY tree");
        break;
      case 3:
        std::snprintf(text, sizeof text, "subdirectory tools, area %d", directory);
        break;
      case 4:
        std::snprintf(text, sizeof text, "sorted Directory of the disk");
        break;
      default:
        std::snprintf(text, sizeof text, "AREA: %d (bulletin board)", directory);
        break;
    }
    return text;
  }

  // A continuation line holds no file name whose "." comes before a keyword: under the keyword
  // format its description names no directory.
  std::string description(int directory, int file, int version, bool continuation = false) {
    static const char* words[] = {"utility", "for",    "the",     "Z80",    "CP/M",  "BDS",
                                  "C",       "source", "library", "with",   "docs",  "terminal",
                                  "program", "game",   "of",      "and",    "disk",  "patch",
                                  "version", "new",    "fixes",   "editor", "modem", "printer"};
    int length = pick(profile.shortestDescription, profile.longestDescription);
    std::string text;
    bool keyword = chance(profile.keywordPercent) && !(continuation && format == Format::Keyword);
    bool keywordFirst = keyword && chance(50);
    if (keywordFirst) text = keywordPhrase(directory, file);
    while (static_cast<int>(text.size()) < length) {
      if (!text.empty()) text += ' ';
      text += words[pick(0, 23)];
    }
    if (keyword && !keywordFirst) text += "; " + keywordPhrase(directory, file);
    if (version > 1) text += " v" + std::to_string(version);
    return text;
  }

  std::string marks() {
    static const char* choices[] = {"@", "^", "^-", "%", "?", "@%", "-"};
    return chance(profile.markedPercent) ? choices[pick(0, 6)] : "";
  }

  std::string name(int directory, int file, bool renamed) {
    static const char* stems[] = {"ARC", "UTIL", "GAME",   "DOC", "SRC", "PAT",
                                  "FNT", "SND",  "DIRLST", "MDM", "Z",   "BYE"};
    static const char* extensions[] = {"ZIP", "LZH", "ARC", "LBR", "ARK", "DOC", "TXT", "C"};
    char text[40];
    std::snprintf(text, sizeof text, "%s%03d%s.%s", stems[file % 12], file % 1000,
                  renamed ? "A" : "", extensions[(file + directory) % 8]);
    return text;
  }

  // A file line: the name (its marks first), then a size, a date and the description; or, on
  // some lines, a lone ":" between the name and the rest.
  std::string fileLine(const std::string& marks, const std::string& name, int directory, int file,
                       int version, bool colon) {
    char fields[64];
    std::snprintf(fields, sizeof fields, "%8d  %02d-%02d-%02d  ", 1000 + pick(0, 900000),
                  pick(1, 12), pick(1, 28), 80 + pick(0, 15));
    std::string line = marks + name;
    if (line.size() < 14) line.resize(14, ' ');
    line += colon ? " : " : " ";
    return line + fields + description(directory, file, version);
  }

  void directory(int number, int lines, bool isNew, bool isGone) {
    if (!isNew) put(older, header(number));
    if (!isGone) put(newer, header(number));
    int olderLines = 0, newerLines = 0;
    auto line = [&](bool inOlder, bool inNewer, const std::string& olderText,
                    const std::string& newerText) {
      // A directory on one side only is counted as if it were on both.
      if (inOlder && !isNew) put(older, olderText);
      if (inNewer && !isGone) put(newer, newerText);
      olderLines += inOlder;
      newerLines += inNewer;
    };
    if (profile.columnHeadings) {
      line(true, true, " Filename     Length    Date     Description",
           " Filename     Length    Date     Description");
      std::string ruler(48, profile.markedPercent > 0 ? '-' : '=');
      line(true, true, ruler, ruler);
    }
    for (int file = 0; olderLines + 2 < lines && newerLines + 2 < lines; ++file) {
      bool colon = format != Format::Colon && chance(profile.colonPercent);
      bool isNewFile = chance(profile.newPercent);
      bool isDeleted = !isNewFile && chance(profile.deletedPercent);
      bool isRenamed = !isNewFile && !isDeleted && chance(profile.renamedPercent);
      std::string olderText = fileLine(marks(), name(number, file, false), number, file, 1, colon);
      std::string newerText =
          fileLine(marks(), name(number, file, isRenamed), number, file, isRenamed ? 2 : 1, colon);
      line(!isNewFile, !isDeleted, olderText, newerText);
      if (profile.continuationEvery != 0 && file % profile.continuationEvery == 0) {
        std::string continued = "\t" + description(number, file, 1, true);
        line(!isNewFile, !isDeleted, continued, continued);
      }
    }
  }

  // directories 0: the maximal shape, at most 230 directories of at most lines lines in each
  // index, a few only in the older index and a few only in the newer.
  int write(const std::string& dir, int directories, int lines) {
    older = std::fopen((dir + "/older.idx").c_str(), "wb");
    newer = std::fopen((dir + "/newer.idx").c_str(), "wb");
    if (older == nullptr || newer == nullptr) return 1;
    if (format == Format::Pattern) {
      FILE* pattern = std::fopen((dir + "/format.fmt").c_str(), "wb");
      if (pattern == nullptr) return 1;
      std::fputs("dirformat=Files in %n:\n", pattern);
      if (std::fclose(pattern) != 0) return 1;
    }
    both("Hobbyist archive, complete listing");
    both("");
    for (int number = 0, olderCount = 0, newerCount = 0;
         directories == 0 ? number < 236 : olderCount < directories || newerCount < directories;
         ++number) {
      bool isNew = number % 37 == 5;
      bool isGone = number % 41 == 7;
      olderCount += !isNew;
      newerCount += !isGone;
      directory(number, lines, isNew, isGone);
      both("");
    }
    return std::fclose(older) == 0 && std::fclose(newer) == 0 ? 0 : 1;
  }
};

int variety(const std::string& dir, const std::string& profileName, const std::string& formatName,
            int directories, int lines) {
  const Profile* profile = nullptr;
  for (const Profile& candidate : kProfiles) {
    if (profileName == candidate.name) profile = &candidate;
  }
  static const char* formats[] = {"keyword", "colon", "area", "pattern"};
  int format = -1;
  for (int i = 0; i < 4; ++i) {
    if (formatName == formats[i]) format = i;
  }
  if (profile == nullptr || format < 0) return 2;
  Variety variety{*profile, static_cast<Format>(format)};
  return variety.write(dir, directories, lines);
}

// ls -lR listings as GNU ls writes them: each directory's header "./path:", a "total" line, its
// entries with a mode, links, owner, group, size, a date of either form and the name, and an
// empty line; directories in the order ls -R walks them.
struct Listing {
  std::mt19937 random{11};
  FILE* older = nullptr;
  FILE* newer = nullptr;
  std::vector<std::vector<int>> children;
  std::vector<std::string> names;

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

  std::string fileName(int directory, int entry) {
    static const char* stems[] = {"README",          "libforth-utils",  "gforth-snapshot",
                                  "pforth-kernel",   "eforth-tutorial", "win32forth-setup",
                                  "ChangeLog",       "forth-standard",  "mops-docs-html",
                                  "ciforth-release", "amforth-sources", "swiftforth-eval"};
    static const char* extensions[] = {".tar.gz", ".zip", ".txt",     ".fs",  ".c",
                                       ".html",   "",     ".tar.bz2", ".4th", ".pdf"};
    char text[80];
    int kind = pick(0, 19);
    if (kind == 0) {
      std::snprintf(text, sizeof text, "Release notes %d.%d.txt", directory % 7, entry);
    } else {
      static const char* builds[] = {"", "-src", "-linux-i386", "-win32-setup", "-docs-a4"};
      std::snprintf(text, sizeof text, "%s-%d.%d.%d%s%s", stems[(entry + directory) % 12],
                    entry % 10, directory % 100, pick(0, 20), builds[pick(0, 4)],
                    extensions[pick(0, 9)]);
    }
    return text;
  }

  std::string date(bool recent, int month, int day, int hour, int minute, int year) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[32];
    if (recent) {
      std::snprintf(text, sizeof text, "%s %2d %02d:%02d", months[month], day, hour, minute);
    } else {
      std::snprintf(text, sizeof text, "%s %2d  %d", months[month], day, year);
    }
    return text;
  }

  struct Entry {
    char type;
    std::string name;
    std::string target;
    long long size;
    int month, day, hour, minute, year;
    bool recent;
  };

  std::string line(const Entry& entry, const std::string& marks) {
    static const char* owners[] = {"ftpadmin", "root", "anton", "mitchb", "1004"};
    const char* mode = entry.type == 'd'   ? "drwxr-xr-x"
                       : entry.type == 'l' ? "lrwxrwxrwx"
                                           : "-rw-r--r--";
    char text[256];
    int owner = static_cast<int>(entry.name.size()) % 5;
    std::snprintf(
        text, sizeof text, "%s%s %3d %-8s %-8s %11lld %s %s%s%s", marks.c_str(), mode,
        entry.type == 'd' ? 2 + static_cast<int>(entry.size % 5) : 1, owners[owner],
        owner == 4 ? "100" : "ftpusers", entry.size,
        date(entry.recent, entry.month, entry.day, entry.hour, entry.minute, entry.year).c_str(),
        entry.name.c_str(), entry.type == 'l' ? " -> " : "", entry.target.c_str());
    return text;
  }

  Entry makeEntry(char type, const std::string& name) {
    Entry entry{type,
                name,
                "",
                0,
                pick(0, 11),
                pick(1, 28),
                pick(0, 23),
                pick(0, 59),
                1995 + pick(0, 17),
                pick(0, 3) == 0};
    entry.size = type == 'd'       ? 4096
                 : type == 'l'     ? static_cast<long long>(name.size())
                 : pick(0, 3) == 0 ? pick(0, 99999999)
                                   : pick(100, 99999);
    if (type == 'l') entry.target = "../" + name.substr(0, name.size() / 2 + 1);
    return entry;
  }

  void put(FILE* file, const std::string& text) {
    std::fputs(text.c_str(), file);
    std::fputc('\n', file);
  }

  // Every entry is in both listings but one in a hundred: a third of those new, a third
  // deleted, a third changed in size or date.
  void writeDirectory(int directory, const std::string& path, int entries) {
    std::string headerLine = path + ":";
    put(older, headerLine);
    put(newer, headerLine);
    std::vector<std::string> olderLines, newerLines;
    long long olderTotal = 0, newerTotal = 0;
    const std::vector<int>& subdirectories = children[static_cast<size_t>(directory)];
    size_t child = 0;
    for (int file = 0; file < entries || child < subdirectories.size();) {
      bool isChild = child < subdirectories.size() && (file >= entries || pick(0, 9) == 0);
      Entry made = isChild ? makeEntry('d', names[static_cast<size_t>(subdirectories[child++])])
                           : makeEntry(pick(0, 24) == 0 ? 'l' : '-', fileName(directory, file++));
      int fate = isChild ? 99 : pick(0, 299);
      std::string marks = pick(0, 49) == 0 ? (pick(0, 1) == 0 ? "@" : "^-") : "";
      if (fate != 0) olderLines.push_back(line(made, marks)), olderTotal += made.size / 1024;
      if (fate == 2) {
        if (pick(0, 1) == 0) {
          made.size += 1 + pick(0, 5000);
        } else {
          made.recent = true;
          made.day = made.day % 28 + 1;
        }
      }
      if (fate != 1) newerLines.push_back(line(made, "")), newerTotal += made.size / 1024;
    }
    put(older, "total " + std::to_string(olderTotal));
    put(newer, "total " + std::to_string(newerTotal));
    for (const std::string& text : olderLines) put(older, text);
    for (const std::string& text : newerLines) put(newer, text);
  }

  int directoriesLeft = 0;
  int entriesLeft = 0;

  void walk(int directory, const std::string& path) {
    int entries = pick(0, 2 * entriesLeft / (directoriesLeft > 0 ? directoriesLeft : 1));
    entriesLeft -= entries;
    --directoriesLeft;
    writeDirectory(directory, path, entries);
    for (int next : children[static_cast<size_t>(directory)]) {
      std::fputc('\n', older);
      std::fputc('\n', newer);
      walk(next, path + "/" + names[static_cast<size_t>(next)]);
    }
  }

  int write(const std::string& dir, int directories, int entries) {
    older = std::fopen((dir + "/older.lst").c_str(), "wb");
    newer = std::fopen((dir + "/newer.lst").c_str(), "wb");
    if (older == nullptr || newer == nullptr) return 1;
    static const char* dirNames[] = {"pub",       "forth", "src",  "doc",     "contrib",  "old",
                                     "compilers", "apps",  "misc", "archive", "incoming", "lib"};
    children.assign(static_cast<size_t>(directories), {});
    names.assign(static_cast<size_t>(directories), ".");
    // Breadth first: each directory gets up to six sub-directories until there are enough.
    for (int parent = 0, made = 1; made < directories; ++parent) {
      for (int count = pick(1, 6); count > 0 && made < directories; --count, ++made) {
        children[static_cast<size_t>(parent)].push_back(made);
        names[static_cast<size_t>(made)] =
            std::string(dirNames[made % 12]) + (made % 5 == 0 ? " " : "-") + std::to_string(made);
      }
    }
    entriesLeft = entries - directories;  // the sub-directories' own entries
    directoriesLeft = directories;
    walk(0, ".");
    return std::fclose(older) == 0 && std::fclose(newer) == 0 ? 0 : 1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string what = argc > 1 ? argv[1] : "";
  if (what == "pair" && argc == 3) return pair(argv[2], 0, 488);
  if (what == "pair" && argc == 5) return pair(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (what == "variety" && (argc == 5 || argc == 7)) {
    return variety(argv[2], argv[3], argv[4], argc == 7 ? std::atoi(argv[5]) : 0,
                   argc == 7 ? std::atoi(argv[6]) : 490);
  }
  if (what == "listing" && argc == 5) {
    Listing listing;
    return listing.write(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (what == "marked" && argc == 4) return marked(std::atol(argv[2]), argv[3]);
  std::fprintf(stderr,
               "usage: generate_indexes pair DIR [DIRECTORIES FILES] | variety DIR PROFILE FORMAT "
               "[DIRECTORIES LINES] | listing DIR DIRECTORIES ENTRIES | marked MIB FILE\n");
  return 2;
}
