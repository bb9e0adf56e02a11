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
      bool inOlder = pick(0, 9) != 0, inNewer = pick(0, 9) != 0;
      if (inOlder) older += header + end;
      if (inNewer)
        newer += (pick(0, 5) == 0 ? std::string("** NEW DIRECTORY **") + end : "") + header + end;
      int files = pick(0, 60);
      for (int f = 0; f < files; ++f) {
        std::string name = fileName();
        if (inOlder && pick(0, 7) != 0) older += line(name, true) + end;
        if (inNewer && pick(0, 7) != 0) newer += line(variant(name), false) + end;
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
    static const char* stems[] = {"FOO", "foo", "MY_TOOL", "my-tool",   "A",  "B_C",
                                  "b-c", "X",   "--",      "DIRECTORY", "Zed"};
    std::string name = stems[pick(0, 10)];
    if (pick(0, 2)) name += pick(0, 1) ? ".ZIP" : ".zip";
    return name;
  }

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
  std::vector<std::string> args = options;
  args.insert(args.end(), {"old", "new", "out", "log"});
  if (!format.empty()) {
    disk.files["fmt"] = format;
    args.push_back("@fmt");
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  int status = runComparer(static_cast<int>(argv.size()), argv.data(), disk,
                           reference ? scanOfWidth(ScanWidth::Plain) : widestScan());
  return {status, disk.output, disk.files["out"], disk.files["log"]};
}

TEST(MatcherEndToEnd, GeneratedPairsGiveTheSameBytesBothWays) {
  const std::vector<std::vector<std::string>> optionSets = {
      {}, {"/N"}, {"/B"}, {"/A"}, {"/F"}, {"/C@x"}, {"/C"}, {"/N", "/B", "/A"}, {"/T2,2"}, {"/S1"}};
  int runs = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    for (int form = 0; form < 4; ++form) {
      PairGenerator g(seed * 7 + static_cast<unsigned>(form));
      std::string older, newer;
      g.pair(form, older, newer);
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

}  // namespace
}  // namespace korven
