// Whole comparisons of generated index pairs, run in process twice: with the optimised matcher
// and with the straightforward search. Every byte of the new index, the log and the console
// must be the same, and so must the exit status.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "comparer/files/memory_disk.h"
#include "comparer/frontend/comparer_run.h"

namespace korven {
namespace {

// Everything comes from one seeded engine, so a seed gives the same pair again in the same build.
// Adding, dropping or moving a call to pick changes the text from there on.
class PairGenerator {
 public:
  explicit PairGenerator(unsigned seed) : random_(seed) {}

  // An older and a newer index sharing most directories and files; header style by form.
  void pair(int form, std::string& older, std::string& newer) {
    const char* end = pick(0, 1) ? "\n" : "\r\n";
    older = newer = std::string("Listing") + end + end;
    int directories = pick(1, 12);
    for (int d = 0; d < directories; ++d) {
      std::string header = headerLine(form, d);
      // Two independent draws: on average 81 in 100 directories are on both sides, 9 on each side
      // alone and 1 on neither. The file draws below are made in each case.
      bool inOlder = pick(0, 9) != 0, inNewer = pick(0, 9) != 0;
      if (inOlder) older += header + end;
      if (inNewer)
        newer += (pick(0, 5) == 0 ? std::string("** NEW DIRECTORY **") + end : "") + header + end;
      int files = pick(0, 60);
      for (int f = 0; f < files; ++f) {
        std::string name = fileName();
        // Each side drops a file on its own draw, one in eight, which makes files deleted, new or
        // on neither side. The older index gets the name as drawn and the newer one a respelt
        // variant, so a match can depend on how names are compared.
        if (inOlder && pick(0, 7) != 0) older += line(name, true) + end;
        if (inNewer && pick(0, 7) != 0) newer += line(variant(name), false) + end;
        // This text goes to each side that has the directory, even where the file's own line was
        // dropped; there it follows whatever line came before.
        if (pick(0, 15) == 0) {
          std::string extra = pick(0, 1) ? "\tcontinued text" : "   ";
          if (inOlder) older += extra + end;
          if (inNewer) newer += extra + end;
        }
        if (pick(0, 30) == 0 && inOlder) {
          older += std::string(pick(0, 1) ? "#COMMENT" : "#COMMENT NOCOPY") + end +
                   line(name, true) + end + "#ENDCOMMENT" + end;
        }
        if (pick(0, 30) == 0 && inNewer) {
          newer += std::string("#COMMENT NOCOPY") + end + "** Deleted or replaced files" + end +
                   line(name, false) + end + "#ENDCOMMENT" + end + end;
        }
      }
    }
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string headerLine(int form, int d) {
    std::string n = std::to_string(d % 9);  // repeated names: duplicate directories
    switch (form) {
      case 0:
        return "Directory /pub/d" + n;
      case 1:
        return "area" + n + " :";
      case 2:
        return "File area: " + n;
      default:
        return "Dir /pub/d" + n + ":";  // matches no built-in format
    }
  }

  std::string fileName() {
    // Several stems differ only in case or in "-" against "_", one is a ruler and one a header
    // keyword, so a directory can hold near spellings of one name and names that look like
    // something else.
    static const char* stems[] = {"FOO", "foo", "MY_TOOL", "my-tool",   "A",  "B_C",
                                  "b-c", "X",   "--",      "DIRECTORY", "Zed"};
    std::string name = stems[pick(0, 10)];
    if (pick(0, 2)) name += pick(0, 1) ? ".ZIP" : ".zip";
    return name;
  }

  // Respells a name without changing its length. Letters only go from small to capital, 32 lower
  // in ASCII, while "-" and "_" turn into each other: "my-tool" can become "My_tOol".
  std::string variant(const std::string& name) {
    std::string v = name;
    for (char& c : v) {
      if (c == '-' && pick(0, 1))
        c = '_';
      else if (c == '_' && pick(0, 1))
        c = '-';
      else if (c >= 'a' && c <= 'z' && pick(0, 3) == 0)
        c = static_cast<char>(c - 32);
    }
    return v;
  }

  // The order of the steps counts: blank, keyworded and directive lines replace the whole line, so
  // the name, mark and "**NEW** " given before are lost. A line that escapes them may read
  // "**NEW** @FOO.ZIP 12 desc".
  std::string line(const std::string& name, bool older) {
    static const char* marks[] = {"", "", "", "@", "%", "^", "^-", "?", "@%^", "x", "--"};
    std::string l = marks[pick(0, 10)] + name + " " + std::to_string(pick(1, 99999)) + " desc";
    if (!older && pick(0, 9) == 0) l = "**NEW** " + l;
    if (older && pick(0, 19) == 0) l = "**NEW** " + l;
    if (pick(0, 40) == 0) l = "   ";
    // Lines that hold a header keyword and yet head no directory.
    static const char* keyworded[] = {"Directory",         "  directory  ", "pub/directory x",
                                      "a.directory 12",    "area:",         "\tDIRECTORY",
                                      "FOO.ZIP : 12 desc", "Dir no suffix", "X.C 1 directory y",
                                      "x Area: 1"};
    if (pick(0, 30) == 0) l = keyworded[pick(0, 9)];
    // Marked lines whose rest is a directive: classified again without the marker once loaded.
    static const char* directives[] = {"**NEW** #COMMENT", "**NEW** #ENDCOMMENT"};
    if (older && pick(0, 60) == 0) l = directives[pick(0, 1)];
    return l;
  }

  std::mt19937 random_;
};

struct RunOutcome {
  int status;
  std::string console, index, log;
};

RunOutcome run(const std::string& older, const std::string& newer,
               const std::vector<std::string>& options, const std::string& format, bool reference) {
  MemoryDisk disk;
  disk.files["old"] = older;
  disk.files["new"] = newer;
  // A copy, since argv points into these strings as writable text and the options serve further
  // runs. The list must be complete before argv is built, as a string added later could move the
  // others.
  std::vector<std::string> args = options;
  args.insert(args.end(), {"old", "new", "out", "log"});
  if (!format.empty()) {
    disk.files["fmt"] = format;
    args.push_back("@fmt");
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // No program name is passed, just as main leaves it out. The scan width picks the way:
  // writeDeletedFiles, for one, counts marks the straightforward way when the scans are plain.
  int status = runComparer(static_cast<int>(argv.size()), argv.data(), disk,
                           reference ? scanOfWidth(ScanWidth::Plain) : widestScan());
  return {status, disk.output, disk.files["out"], disk.files["log"]};
}

TEST(MatcherEndToEnd, GeneratedPairsGiveTheSameBytesBothWays) {
  const std::vector<std::vector<std::string>> optionSets = {
      {}, {"/N"}, {"/B"}, {"/A"}, {"/F"}, {"/C@x"}, {"/C"}, {"/N", "/B", "/A"}, {"/T2,2"}, {"/S1"}};
  // Counts runs that end with status 0, because two runs that fail alike also compare equal. 30
  // seeds, 4 forms and 10 option sets make 1200 pairs of runs.
  int runs = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    for (int form = 0; form < 4; ++form) {
      // The form stays below 7, so no two rounds share a seed: seed 1 gives 7 to 10, seed 2 gives
      // 14 to 17.
      PairGenerator g(seed * 7 + static_cast<unsigned>(form));
      std::string older, newer;
      g.pair(form, older, newer);
      // Form 3 heads its directories "Dir /pub/d0:", which this line describes; with an empty
      // format, run passes no format file.
      std::string format = form == 3 ? "dirformat=Dir %n:\n" : "";
      for (const auto& options : optionSets) {
        RunOutcome fast = run(older, newer, options, format, false);
        RunOutcome reference = run(older, newer, options, format, true);
        std::string what = "seed " + std::to_string(seed) + " form " + std::to_string(form);
        EXPECT_EQ(fast.status, reference.status) << what;
        EXPECT_EQ(fast.console, reference.console) << what;
        EXPECT_EQ(fast.index, reference.index) << what;
        EXPECT_EQ(fast.log, reference.log) << what;
        runs += reference.status == 0;
      }
    }
  }
  EXPECT_GT(runs, 500);  // most runs get through to the merge pass
}

// Listings in which most newer entries are the older ones in their order, as the fast matching
// of a listing expects them, and in which that order is broken in every way: entries new, gone,
// moved, changed, written twice, marked on either side (before a "**NEW** " too), behind leading
// blanks, and lines that look like them but are none, in one listing or the same in both.
class ListingGenerator {
 public:
  explicit ListingGenerator(unsigned seed) : random_(seed) {}

  void pair(std::string& older, std::string& newer) {
    const char* end = pick(0, 1) ? "\n" : "\r\n";
    older.clear();
    newer.clear();
    int directories = pick(1, 8);
    for (int d = 0; d < directories; ++d) {
      // With 8 directories the last two take the names of the first two again, with or without
      // "./" by their own draw: "pub/d0:" may come back as "./pub/d0:".
      std::string header = (pick(0, 1) ? "./pub/d" : "pub/d") + std::to_string(d % 6) + ":";
      // About half the pairs start without a header, so their first entries stand under no
      // directory line.
      if (d != 0 || pick(0, 1)) {
        older += header + end + "total 12" + end;
        newer += header + end + "total 12" + end;
      }
      std::vector<std::string> names;
      for (int f = pick(0, 30); f > 0; --f) names.push_back(name());
      std::vector<std::string> entries;
      for (const std::string& n : names) entries.push_back(entry(n));
      // Lines that are no entries, the same in both listings.
      std::vector<std::string> alike(entries.size());
      for (std::string& line : alike) line = pick(0, 8) == 0 ? noEntry() : "";
      for (size_t f = 0; f < entries.size(); ++f) {
        if (!alike[f].empty()) older += alike[f] + end;
        if (pick(0, 12) != 0) older += marked(entries[f], true) + end;
        if (pick(0, 25) == 0) older += "ls: cannot read x" + std::string(end);
        if (pick(0, 40) == 0) {
          older += std::string("#COMMENT") + end + entries[f] + end + "#ENDCOMMENT" + end;
        }
      }
      for (size_t f = 0; f < entries.size(); ++f) {
        size_t at = f;
        // One time in 11 an earlier entry, or this same one, is written in this place, so entry f
        // can be missing and another stand twice.
        if (pick(0, 10) == 0) at = static_cast<size_t>(pick(0, static_cast<int>(f)));
        if (!alike[f].empty()) newer += alike[f] + end;
        // The same name with its mode, size, date and link target drawn anew, which may make a
        // changed entry or, by chance, an equal one.
        std::string line = pick(0, 8) == 0 ? entry(names[at]) : entries[at];
        if (pick(0, 12) != 0) newer += marked(line, false) + end;
        if (pick(0, 20) == 0) newer += entry(name()) + end;
      }
      older += end;
      newer += end;
    }
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string name() {
    static const std::string names[] = {"a",     "b",     "A", "b c",
                                        "x.zip", "x.ZIP", "-", std::string(70, 'n') + " long"};
    std::string n = names[pick(0, 7)];
    if (pick(0, 3) == 0) n += std::to_string(pick(0, 9));
    return n;
  }

  // Each field has few values, so two entries of one name often differ in a single field or in
  // none.
  std::string entry(const std::string& n) {
    static const char* modes[] = {"-rw-r--r--", "-rw-r--r--", "drwxr-xr-x",
                                  "lrwxrwxrwx", "crw-rw----", "-rw-r--r--+"};
    std::string mode = modes[pick(0, 5)];
    // To sameSize both spellings of a device's numbers are one size, so this difference alone
    // makes no changed entry.
    std::string size =
        mode[0] == 'c' ? (pick(0, 1) ? "1,   3" : "1,3") : std::to_string(pick(1, 3));
    // Four of the dates fall on 12 July, giving a year, a time or both; the third is a day later.
    static const char* dates[] = {"Jul 12 04:44", "Jul 12  2000", "Jul 13  2000",
                                  "2000-07-12 04:44:09.5 +0100", "07-12 04:44"};
    std::string line = mode + "    " + std::to_string(pick(1, 2)) + " ftp  net  " + size + " " +
                       dates[pick(0, 4)] + " " + n;
    if (mode[0] == 'l') line += std::string(" -> ") + (pick(0, 1) ? "t" : "u");
    return line;
  }

  std::string noEntry() {
    static const char* lines[] = {"ls: cannot read x", "-rw-r--r-- 1 ftp net 5 no date", "total 3",
                                  "-rw-r--r--",        "-rw-r--r--. 1 ftp net 5 Jul 12", "  x"};
    return lines[pick(0, 5)];
  }

  // A mark and "**NEW** " can add up, but the "@**NEW** " form starts again from the bare line and
  // drops both. Blanks and, in a newer listing only, "#" then go in front, so a line can begin "#
  // @**NEW** -rw-r--r--".
  std::string marked(const std::string& line, bool older) {
    static const char* marks[] = {"", "", "", "", "@", "^-", "%", "x"};
    std::string l = marks[pick(0, 7)] + line;
    if (pick(0, 15) == 0) l = "**NEW** " + l;
    if (pick(0, 30) == 0) l = "@**NEW** " + line;
    if (pick(0, 30) == 0) l = "  " + l;
    if (!older && pick(0, 40) == 0) l = "#" + l;
    return l;
  }

  std::mt19937 random_;
};

TEST(MatcherEndToEnd, GeneratedListingsGiveTheSameBytesBothWays) {
  const std::vector<std::vector<std::string>> optionSets = {
      {"--ls"}, {"--ls", "/N"}, {"--ls", "/B"}, {"--ls", "/C@x"}, {"--ls", "/F", "/B", "/N"}};
  int runs = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    ListingGenerator g(seed);
    std::string older, newer;
    g.pair(older, newer);
    for (const auto& options : optionSets) {
      RunOutcome fast = run(older, newer, options, "", false);
      RunOutcome reference = run(older, newer, options, "", true);
      std::string what = "seed " + std::to_string(seed);
      EXPECT_EQ(fast.status, reference.status) << what;
      EXPECT_EQ(fast.console, reference.console) << what;
      EXPECT_EQ(fast.index, reference.index) << what;
      EXPECT_EQ(fast.log, reference.log) << what;
      runs += reference.status == 0;
    }
  }
  // At least 251 of the 300 pairs, 60 seeds by 5 option sets, must end with status 0, or equal
  // failures could pass for equal results.
  EXPECT_GT(runs, 250);
}

}  // namespace
}  // namespace korven
