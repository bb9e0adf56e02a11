// Every file operation of a whole comparison made to fail, one after the other: once, and from
// there on, for every kind of operation. Whatever fails, the inputs stay as they were, a device
// is never removed, the run says what failed, and the new index and the log are either the
// complete files of a successful run or gone.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "comparer/files/memory_disk.h"
#include "comparer/frontend/comparer_run.h"
#include "tests/text.h"

namespace korven {
namespace {

using harness::endsWith;
using harness::shown;
using Operation = MemoryDisk::Operation;

const std::string kFailed = "Index file not generated, no log file generated\n";
const std::string kLogLost = "Error opening log file, changes will not be logged.\n";

// A site listing as users keep it: prologue with comments, marked files, continuation lines,
// and files long enough that every pass crosses several read boundaries and seeks back.
std::string directory(int number, int files, int changed, bool marked) {
  std::string text = "Directory /pub/area" + std::to_string(number) + "\r\n";
  if (number % 3 == 0) {
    text += "#COMMENT\r\n";
    for (int line = 0; line < 12; ++line)
      text += "Uploads to this area are checked every week.\r\n";
    text += "#ENDCOMMENT\r\n";
  }
  for (int file = 0; file < files; ++file) {
    std::string name = "FILE" + std::to_string(number) + "_" + std::to_string(file + changed);
    std::string mark = marked && file % 4 == 1 ? "@" : "";
    text += mark + name + ".ZIP   " + std::to_string(1000 + file * 37) + "  1994-05-0" +
            std::to_string(file % 9 + 1) + "  Archive number " + std::to_string(file) +
            " of this area\r\n";
    if (file % 5 == 2) text += "\tcontinued description of the file above\r\n";
  }
  return text + "\r\n";
}

std::string index(bool newer) {
  std::string text =
      "Hobbyist archive file list\r\n\r\n#COMMENT\r\nOne line per file.\r\n#ENDCOMMENT\r\n"
      "#COMMENT NOCOPY\r\nold remarks\r\n#ENDCOMMENT\r\n\r\n";
  for (int number = 0; number < 8; ++number) {
    if (newer && number == 2) continue;  // deleted
    text += directory(number, 12 + number, newer && number % 2 == 1 ? 2 : 0, !newer);
  }
  if (newer) text += directory(9, 6, 0, false);  // new
  return text;
}

const std::string kOlder = index(false);
const std::string kNewer = index(true);
const std::string kFormat = "dirformat=Directory %n\r\n";
const std::string kReason = ": Input/output error\n";

// The surroundings of one run: outputs that do not exist yet, that are devices, that exist from
// an earlier run, or whose names are links.
struct Scene {
  enum Kind { Fresh, LogDevice, IndexDevice, Earlier, Linked } kind = Fresh;

  // The file a name of the command line ends in.
  std::string finalFile(const std::string& name) const {
    if (kind != Linked) return name;
    if (name == "out.idx") return "real.idx";
    if (name == "changes.log") return "logs/changes.log";
    return name;
  }
  bool isDevice(const std::string& name) const {
    return (kind == LogDevice && name == "changes.log") ||
           (kind == IndexDevice && name == "out.idx");
  }

  void prepare(MemoryDisk& disk) const {
    disk.files["old.idx"] = kOlder;
    disk.files["new.idx"] = kNewer;
    disk.files["fmt.txt"] = kFormat;
    if (kind == LogDevice) disk.devices.insert("changes.log");
    if (kind == IndexDevice) disk.devices.insert("out.idx");
    if (kind == LogDevice || kind == IndexDevice) {
      disk.files[kind == LogDevice ? "changes.log" : "out.idx"] = "";
    }
    if (kind == Earlier) {
      disk.files["out.idx"] = "an index of an earlier run\r\n";
      disk.files["changes.log"] = "a log of an earlier run\r\n";
      disk.attributes["out.idx"] = {{"system.posix_acl_access", "an ACL"}, {"user.note", "x"}};
    }
    if (kind == Linked) {
      disk.links["out.idx"] = "real.idx";
      disk.files["real.idx"] = "the file the link leads to\r\n";
      disk.links["changes.log"] = "logs/changes.log";  // leads nowhere yet
      disk.directories.insert("logs");
    }
  }

  int run(MemoryDisk& disk) const {
    prepare(disk);
    disk.readSize = 1500;
    const char* args[] = {"/B", "old.idx", "new.idx", "out.idx", "changes.log", "@fmt.txt"};
    return runComparer(6, const_cast<char**>(args), disk);
  }
};

// A temporary file's name is its final file's and a suffix of the disk's own: ".T" and digits.
std::string withoutSuffix(const std::string& name) {
  size_t dot = name.rfind(".T");
  if (dot == std::string::npos || name.size() - dot != 7) return name;
  return name.substr(0, dot);
}

// The name as given on the command line of whatever file the operation was on.
std::string typedName(const Scene& scene, const std::string& traced) {
  std::string name = withoutSuffix(traced);
  for (const char* typed : {"out.idx", "changes.log"}) {
    if (scene.finalFile(typed) == name) return typed;
  }
  return name;
}

// What one failing operation, and nothing else, must lead to.
struct Expected {
  int status = 0;
  std::string tail;  // the end of standard output; empty: the complete run's
  bool outputs = true;
  bool log = true;
};

Expected single(const Scene& scene, const std::vector<std::pair<Operation, std::string>>& trace,
                size_t at) {
  auto [operation, traced] = trace[at];
  std::string name = typedName(scene, traced);
  // An output's directory is looked at right after its name.
  if ((traced == "." || traced == "logs") && operation == Operation::Stat && at > 0) {
    name = typedName(scene, trace[at - 1].second);
  }
  bool input = name == "old.idx" || name == "new.idx";
  bool first = true;  // the first operation of its kind on that file
  for (size_t i = 0; i < at; ++i) {
    if (trace[i].first == operation && typedName(scene, trace[i].second) == name) first = false;
  }
  const Expected openError = {1, "open error: input file " + shown(name) + kReason, false, false};
  const Expected readError = {255, "Error reading file " + shown(name) + kReason + kFailed, false,
                              false};
  const Expected writeError = {255, "Error writing file " + shown(name) + kReason + kFailed, false,
                               false};
  const Expected logLost = {0, "", true, false};
  const Expected outputError = {1, "open error: output file OUT.IDX" + kReason, false, false};
  const Expected opening = name == "out.idx" ? outputError : logLost;
  switch (operation) {
    case Operation::Open:
    case Operation::Read:
      if (name == "fmt.txt") {
        return {1, "Error reading directory format from file FMT.TXT\n", false, false};
      }
      return operation == Operation::Open || first ? openError : readError;
    case Operation::Stat:
      // The format file is looked at when it is read, so that no output can be it.
      if (name == "fmt.txt") {
        return {1, "Error reading directory format from file FMT.TXT\n", false, false};
      }
      // An input is looked at when it is opened, and for a change when reading begins, before
      // and after the merge pass; an output when it is opened, and a device again when it is
      // compared with the other files.
      if (input) return first ? openError : readError;
      return scene.isDevice(name) && !first ? Expected{} : opening;
    case Operation::Seek:
      return readError;
    case Operation::Create:
    case Operation::ReadLink:
    case Operation::CanWrite:
    case Operation::SetMode:
      return opening;
    case Operation::SetOwner:
      return {};  // the owner is the process's own: nothing is lost
    case Operation::GetAttribute:
    case Operation::SetAttribute:
      // The access ACL comes first and must be kept; the user attributes need not be.
      return first ? opening : Expected{};
    case Operation::Write:
    case Operation::Sync:
    case Operation::Rename:
      return writeError;
    case Operation::Close:
      // Closing a file that was only read cannot lose anything.
      return input || name == "fmt.txt" ? Expected{} : writeError;
    case Operation::SyncDirectory:
      return {};  // the rename has happened
    case Operation::Unlink:
    case Operation::Any:
      break;
  }
  ADD_FAILURE() << "no removal is made by a run that succeeds";
  return {};
}

struct Reference {
  std::string output;
  std::map<std::string, std::string> files;
  std::vector<std::pair<Operation, std::string>> trace;
};

Reference reference(const Scene& scene) {
  MemoryDisk disk;
  EXPECT_EQ(scene.run(disk), 0) << disk.output;
  return {disk.output, disk.files, disk.trace};
}

// The checks that hold whatever failed; where names the case. Every final name holds either
// what it held before the run or, for an output of a run that succeeded, the complete file; no
// temporary file is left unless its removal failed.
void checkFiles(const Scene& scene, const MemoryDisk& disk, int status, const Reference& good,
                const std::string& where) {
  MemoryDisk before;
  scene.prepare(before);
  EXPECT_EQ(disk.devicesRemoved, 0) << where;
  EXPECT_EQ(disk.links, before.links) << where;
  // A failure is never taken for the end of an input: the fixture holds no reader error.
  for (const char* misleading : {"Error in file", "No directories found", "Unexpected end-of"}) {
    EXPECT_EQ(disk.output.find(misleading), std::string::npos) << where << disk.output;
  }
  bool logLost = disk.output.find(kLogLost) != std::string::npos;
  // The log takes its name just before the new index does, and loses it again when the new
  // index cannot take its own (unless that removal fails too).
  bool logRenamedBack = status != 0 && disk.faultMetOn(Operation::Rename) &&
                        disk.output.find("Error writing file OUT.IDX") != std::string::npos;
  std::string finalLog = scene.finalFile("changes.log");
  for (const auto& [name, content] : disk.files) {
    if (name != withoutSuffix(name)) {
      EXPECT_TRUE(disk.faultMetOn(Operation::Unlink)) << where << ": " << name << " left";
      continue;
    }
    bool isLog = name == scene.finalFile("changes.log");
    bool isIndex = name == scene.finalFile("out.idx");
    bool written = status == 0 && (isIndex || (isLog && !logLost));
    if (scene.isDevice(name)) continue;
    if (isLog && logRenamedBack) {
      EXPECT_TRUE(disk.faultMetOn(Operation::Unlink)) << where;
      EXPECT_EQ(content, good.files.at(name)) << where;
      continue;
    }
    auto expected = written ? good.files.find(name) : before.files.find(name);
    auto& from = written ? good.files : before.files;
    EXPECT_TRUE(expected != from.end() && expected->second == content) << where << ": " << name;
  }
  for (const auto& [name, content] : before.files) {
    if (name == finalLog && logRenamedBack) continue;
    EXPECT_EQ(disk.files.count(name), 1u) << where << ": " << name << " lost";
  }
}

// A run that could not create its log tells so and goes on without it.
std::string withoutLog(const std::string& output) {
  std::string shown = output;
  const std::string logWritten = "Log written to file CHANGES.LOG\n";
  shown.erase(shown.find(logWritten), logWritten.size());
  return shown.insert(shown.find("Performing pass 1"), kLogLost + "  CHANGES.LOG" + kReason);
}

bool endsWithOpenError(const std::string& output) {
  for (const char* tail : {"open error: input file OLD.IDX", "open error: input file NEW.IDX",
                           "open error: output file OUT.IDX"}) {
    if (endsWith(output, tail + kReason)) return true;
  }
  return endsWith(output, "Error reading directory format from file FMT.TXT\n");
}

bool hasOutput(const Scene& scene, const MemoryDisk& disk, const Reference& good,
               const char* name) {
  auto file = disk.files.find(scene.finalFile(name));
  auto written = good.files.find(scene.finalFile(name));
  return file != disk.files.end() && written != good.files.end() && file->second == written->second;
}

// Runs the loop over one kind of operation; returns the count of fault points it met.
int faultLoop(const Scene& scene, const Reference& good, Operation kind, bool fromThereOn) {
  std::vector<std::pair<Operation, std::string>> trace;
  for (const auto& entry : good.trace) {
    if (kind == Operation::Any || entry.first == kind) trace.push_back(entry);
  }
  int met = 0;
  for (uint64_t failAt = 1;; ++failAt) {
    MemoryDisk disk;
    disk.failAt(kind, failAt, fromThereOn);
    int status = scene.run(disk);
    if (!disk.faultMet) {
      EXPECT_EQ(failAt, trace.size() + 1) << "fault points not all met";
      break;
    }
    ++met;
    std::string where = std::string(fromThereOn ? "from " : "at ") + std::to_string(failAt) +
                        " of kind " + std::to_string(static_cast<int>(kind)) + " on " +
                        trace[failAt - 1].second + ", scene " + std::to_string(scene.kind);
    checkFiles(scene, disk, status, good, where);
    bool indexKept = !scene.isDevice("out.idx");
    bool logKept = !scene.isDevice("changes.log");
    bool hasIndex = hasOutput(scene, disk, good, "out.idx");
    bool hasLog = hasOutput(scene, disk, good, "changes.log");
    if (!fromThereOn) {
      Expected expected = single(scene, trace, failAt - 1);
      EXPECT_EQ(status, expected.status) << where << disk.output;
      if (!expected.tail.empty()) {
        EXPECT_TRUE(endsWith(disk.output, expected.tail)) << where << disk.output;
      } else {
        EXPECT_EQ(disk.output, expected.log ? good.output : withoutLog(good.output)) << where;
      }
      if (indexKept) {
        EXPECT_EQ(hasIndex, expected.outputs) << where;
      }
      if (logKept) {
        EXPECT_EQ(hasLog, expected.log) << where;
      }
      continue;
    }
    // From there on every later operation of the kind fails as well: the first failure that
    // matters decides, and the run ends as it does for that one.
    if (status == 0) {
      EXPECT_TRUE(hasIndex || !indexKept) << where;
      EXPECT_TRUE(hasLog || !logKept || disk.output.find(kLogLost) != std::string::npos) << where;
      continue;
    }
    EXPECT_TRUE(status == 1 || status == 255) << where;
    EXPECT_TRUE(status == 1 ? endsWithOpenError(disk.output) : endsWith(disk.output, kFailed))
        << where << disk.output;
    EXPECT_EQ(disk.output.find("New index written"), std::string::npos) << where;
  }
  return met;
}

// A failed allocation at any open, create, read or write: "Not enough memory", and the run ends
// as an open error does before its files are open and as a failed run after; nothing is left.
int memoryLoop(const Scene& scene, const Reference& good) {
  int met = 0;
  bool before = false;
  bool after = false;
  for (uint64_t failAt = 1;; ++failAt) {
    MemoryDisk disk;
    disk.failAt(Operation::Any, failAt, false);
    disk.faultThrows = true;
    int status = scene.run(disk);
    if (!disk.faultMet) break;
    std::string where = "allocation at " + std::to_string(failAt) + " on " +
                        disk.trace[failAt - 1].second + ", scene " + std::to_string(scene.kind);
    Operation kind = disk.trace[failAt - 1].first;
    if (kind != Operation::Open && kind != Operation::Create && kind != Operation::Read &&
        kind != Operation::Write) {
      EXPECT_TRUE(status == 255 || status == 0 || status == 1) << where;
      continue;  // another kind of fault: no allocation fails there
    }
    ++met;
    checkFiles(scene, disk, status == 0 ? 1 : status, good, where);
    const std::string message = "Not enough memory\n";
    EXPECT_TRUE(status == 1 ? endsWith(disk.output, message)
                            : endsWith(disk.output, message + kFailed))
        << where << disk.output;
    EXPECT_EQ(disk.output.find(message), disk.output.rfind(message)) << where;
    EXPECT_EQ(disk.output.find("\nNot enough"), disk.output.find(message) - 1) << where;
    before = before || status == 1;
    after = after || status == 255;
  }
  EXPECT_TRUE(before && after);
  return met;
}

TEST(ComparerFaults, EveryFailingFileOperation) {
  int points = 0;
  for (Scene::Kind kind :
       {Scene::Fresh, Scene::LogDevice, Scene::IndexDevice, Scene::Earlier, Scene::Linked}) {
    Scene scene{kind};
    Reference good = reference(scene);
    ASSERT_GT(good.files[scene.finalFile("out.idx")].size() + (kind == Scene::IndexDevice) * 9000,
              8000u);
    for (int operation = 0; operation < MemoryDisk::kOperationKinds; ++operation) {
      for (bool fromThereOn : {false, true}) {
        points += faultLoop(scene, good, static_cast<Operation>(operation), fromThereOn);
      }
    }
    points += memoryLoop(scene, good);
  }
  std::printf("comparer fault points covered: %d\n", points);
  ::testing::Test::RecordProperty("faultPoints", points);
  EXPECT_GT(points, 1000);
}

// Each message names the reason the system gives for its failure.
TEST(ComparerFaults, MessagesNameTheSystemsReason) {
  struct Case {
    Operation kind;
    int error;
    std::string tail;
  };
  for (const Case& test : {
           Case{Operation::Open, ENOENT,
                "open error: input file OLD.IDX: No such file or directory\n"},
           Case{Operation::Create, EACCES, "open error: output file OUT.IDX: Permission denied\n"},
           Case{Operation::Write, ENOSPC,
                "Error writing file OUT.IDX: No space left on device\n" + kFailed},
           Case{Operation::Rename, EXDEV,
                "Error writing file CHANGES.LOG: Invalid cross-device link\n" + kFailed},
           Case{Operation::Seek, EINVAL,
                "Error reading file NEW.IDX: Invalid argument\n" + kFailed},
       }) {
    MemoryDisk disk;
    disk.failAt(test.kind, test.kind == Operation::Open ? 2 : 1, false);
    disk.faultError = test.error;
    Scene{}.run(disk);
    EXPECT_TRUE(endsWith(disk.output, test.tail)) << test.tail << disk.output;
  }
}

// An existing output that the process may not write cannot be opened, as before, though it
// would be replaced by a rename; nothing is created.
TEST(ComparerFaults, OutputThatMayNotBeWritten) {
  for (const char* name : {"out.idx", "real.idx"}) {
    MemoryDisk disk;
    disk.files["out.idx"] = "an index of an earlier run\r\n";
    if (std::string(name) == "real.idx") {
      disk.links["out.idx"] = "real.idx";
      disk.files["real.idx"] = disk.files["out.idx"];
      disk.files.erase("out.idx");
    }
    disk.readOnly.insert(name);
    MemoryDisk before = disk;
    EXPECT_EQ(Scene{}.run(disk), 1) << name;
    EXPECT_TRUE(endsWith(disk.output, "open error: output file OUT.IDX: Permission denied\n"))
        << name << disk.output;
    before.files["old.idx"] = kOlder;
    before.files["new.idx"] = kNewer;
    before.files["fmt.txt"] = kFormat;
    EXPECT_EQ(disk.files, before.files) << name;
  }
}

// An input that another writer changes while the run reads it: in the read pass, between the
// passes, in the merge pass. The change is seen by its size or time, or by an end of the file
// where the read pass found lines; the run fails as for any read failure.
TEST(ComparerFaults, InputChangedDuringTheRun) {
  auto changed = [](const char* shownName) {
    return "Error reading file " + std::string(shownName) + ": file changed during the run\n";
  };
  struct Case {
    const char* what;
    const char* name;  // the input that changes
    Operation before;  // the change comes just before this operation on it,
    int number;        // the number-th of its kind after the stat-th look at the file
    int stat;
    bool keepSizeAndTime;
    std::string tail;
  };
  for (const Case& test : {
           Case{"read pass", "new.idx", Operation::Read, 2, 1, false, changed("NEW.IDX") + kFailed},
           Case{"between the passes", "new.idx", Operation::Stat, 1, 1, false,
                "NEW.IDX: done.\n" + changed("NEW.IDX") + kFailed},
           Case{"older, between the passes", "old.idx", Operation::Stat, 1, 1, false,
                "NEW.IDX: done.\n" + changed("OLD.IDX") + kFailed},
           Case{"merge pass", "new.idx", Operation::Read, 1, 2, false,
                "done.\n" + changed("NEW.IDX") + kFailed},
           Case{"older, merge pass", "old.idx", Operation::Read, 1, 2, false,
                "done.\n" + changed("OLD.IDX") + kFailed},
           Case{"merge pass, same size and time", "new.idx", Operation::Read, 1, 2, true,
                "done.\n" + changed("NEW.IDX") + kFailed},
       }) {
    MemoryDisk disk;
    int seen = 0;
    int stats = 0;
    const std::string& content = std::string(test.name) == "old.idx" ? kOlder : kNewer;
    const std::string shorter = content.substr(0, content.size() / 2);
    disk.beforeOperation = [&](Operation operation, const std::string& name) {
      if (name != test.name) return;
      bool counted = stats >= test.stat && operation == test.before;
      if (operation == Operation::Stat) ++stats;
      if (!counted || ++seen != test.number) return;
      if (test.keepSizeAndTime) {
        // A Ctrl-Z ends the input: the file ends where the read pass found lines.
        disk.files[name] = shorter + std::string(content.size() - shorter.size(), '\x1a');
      } else {
        disk.change(name, shorter);
      }
    };
    int status = Scene{}.run(disk);
    EXPECT_EQ(status, 255) << test.what;
    EXPECT_TRUE(endsWith(disk.output, test.tail)) << test.what << disk.output;
    EXPECT_EQ(disk.files.count("out.idx"), 0u) << test.what;
    EXPECT_EQ(disk.files.count("changes.log"), 0u) << test.what;
  }
}

// A read that fails inside a comment block, in the prologue, the top of file or the read pass,
// is a read error and not the end of the file (no "Missing #ENDCOMMENT directive").
TEST(ComparerFaults, FailedReadInsideACommentIsAReadError) {
  const std::string index =
      "#COMMENT\nabout\n#ENDCOMMENT\nDirectory a\n#COMMENT\nnote\n#ENDCOMMENT\nx.zip 1\n";
  for (const char* option : {"/N", "/T3"}) {
    for (uint64_t failAt = 1;; ++failAt) {
      MemoryDisk disk;
      disk.files["old"] = index;
      disk.files["new"] = index;
      disk.readSize = 7;
      disk.failAt(Operation::Read, failAt, false);
      const char* args[] = {option, "old", "new", "out"};
      int status = runComparer(4, const_cast<char**>(args), disk);
      if (!disk.faultMet) break;
      const std::string& name = disk.trace[failAt - 1].second;
      std::string where = std::string(option) + " read " + std::to_string(failAt) + " on " + name;
      bool first = true;
      for (uint64_t i = 0; i + 1 < failAt; ++i) first = first && disk.trace[i].second != name;
      EXPECT_EQ(status, first ? 1 : 255) << where;
      EXPECT_TRUE(
          endsWith(disk.output, first ? "open error: input file " + shown(name) + kReason
                                      : "Error reading file " + shown(name) + kReason + kFailed))
          << where << disk.output;
      EXPECT_EQ(disk.output.find("Error in file"), std::string::npos) << where << disk.output;
      EXPECT_EQ(disk.files.count("out"), 0u) << where;
    }
  }
}

}  // namespace
}  // namespace korven
