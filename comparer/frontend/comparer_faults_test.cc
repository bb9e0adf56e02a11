// Every file operation of a whole comparison made to fail, one after the other: once, and from
// there on, for every kind of operation. Whatever fails, the inputs stay as they were, a device
// is never removed, the run says what failed, and the new index and the log are either the
// complete files of a successful run or gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comparer/frontend/comparer_run.h"
#include "comparer/reading/memory_disk.h"

namespace korven {
namespace {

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

struct Scene {
  std::string device;  // an output that is a device, or none

  bool isDevice(const std::string& name) const { return name == device; }

  int run(MemoryDisk& disk) const {
    disk.files["old.idx"] = kOlder;
    disk.files["new.idx"] = kNewer;
    disk.files["fmt.txt"] = kFormat;
    if (!device.empty()) disk.devices.insert(device);
    disk.readSize = 1500;
    const char* args[] = {"/B", "old.idx", "new.idx", "out.idx", "changes.log", "@fmt.txt"};
    return runComparer(6, const_cast<char**>(args), disk);
  }
};

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string shown(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return upper;
}

// What one failing operation, and nothing else, must lead to.
struct Expected {
  int status = 0;
  std::string tail;  // the end of standard output; empty: the complete run's
  bool outputs = true;
  bool log = true;
};

Expected single(const std::vector<std::pair<Operation, std::string>>& trace, size_t at) {
  auto [operation, name] = trace[at];
  bool input = name == "old.idx" || name == "new.idx";
  bool output = name == "out.idx" || name == "changes.log";
  bool firstRead = true;
  for (size_t i = 0; i < at; ++i) {
    if (trace[i].first == Operation::Read && trace[i].second == name) firstRead = false;
  }
  switch (operation) {
    case Operation::Open:
    case Operation::Read:
      if (name == "fmt.txt") {
        return {1, "Error reading directory format from file FMT.TXT\n", false, false};
      }
      if (operation == Operation::Open || firstRead) {
        return {1, "open error: input file " + shown(name) + "\n", false, false};
      }
      [[fallthrough]];
    case Operation::Seek:
      return {255, "Error reading file " + shown(name) + "\n" + kFailed, false, false};
    case Operation::Create:
      if (name == "out.idx") return {1, "open error: output file OUT.IDX\n", false, false};
      return {0, "", true, false};
    case Operation::Write:
      return {255, "Error writing file " + shown(name) + "\n" + kFailed, false, false};
    case Operation::Close:
      // Closing a file that was only read cannot lose anything.
      if (output) return {255, "Error writing file " + shown(name) + "\n" + kFailed, false, false};
      return {};
    case Operation::Stat:
      // The outputs do not exist yet and no name is shared: every same-file check says no.
      return {};
    case Operation::Sync:
    case Operation::Rename:
    case Operation::SyncDirectory:
    case Operation::ReadLink:
    case Operation::CanWrite:
    case Operation::SetMode:
    case Operation::SetOwner:
    case Operation::Unlink:
    case Operation::Any:
      break;
  }
  ADD_FAILURE() << "no removal is made by a run that succeeds" << input;
  return {};
}

struct Reference {
  std::string output;
  std::string newIndex;
  std::string log;
  std::vector<std::pair<Operation, std::string>> trace;
};

Reference reference(const Scene& scene) {
  MemoryDisk disk;
  EXPECT_EQ(scene.run(disk), 0) << disk.output;
  return {disk.output, disk.files["out.idx"], disk.files["changes.log"], disk.trace};
}

// The checks that hold whatever failed; where names the case.
void checkFiles(const Scene& scene, const MemoryDisk& disk, int status, const Reference& good,
                const std::string& where) {
  EXPECT_EQ(disk.files.at("old.idx"), kOlder) << where;
  EXPECT_EQ(disk.files.at("new.idx"), kNewer) << where;
  EXPECT_EQ(disk.files.at("fmt.txt"), kFormat) << where;
  EXPECT_EQ(disk.devicesRemoved, 0) << where;
  // A failure is never taken for the end of an input: the fixture holds no reader error.
  for (const char* misleading : {"Error in file", "No directories found", "Unexpected end-of"}) {
    EXPECT_EQ(disk.output.find(misleading), std::string::npos) << where << disk.output;
  }
  // After a failure only a file whose removal failed, or whose kind could not be told, is left;
  // it is what was written up to the failure.
  if (status != 0 && (disk.faultMetOn(Operation::Unlink) || disk.faultMetOn(Operation::Stat))) {
    return;
  }
  auto newIndex = disk.files.find("out.idx");
  if (!scene.isDevice("out.idx") && newIndex != disk.files.end()) {
    EXPECT_EQ(newIndex->second, good.newIndex) << where;
  }
  auto log = disk.files.find("changes.log");
  if (!scene.isDevice("changes.log") && log != disk.files.end()) {
    EXPECT_EQ(log->second, good.log) << where;
  }
}

// A run that could not create its log tells so and goes on without it.
std::string withoutLog(const std::string& output) {
  std::string shown = output;
  const std::string logWritten = "Log written to file CHANGES.LOG\n";
  shown.erase(shown.find(logWritten), logWritten.size());
  return shown.insert(shown.find("Performing pass 1"), kLogLost);
}

bool endsWithOpenError(const std::string& output) {
  for (const char* tail : {"open error: input file OLD.IDX\n", "open error: input file NEW.IDX\n",
                           "open error: output file OUT.IDX\n",
                           "Error reading directory format from file FMT.TXT\n"}) {
    if (endsWith(output, tail)) return true;
  }
  return false;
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
    disk.faultOn = kind;
    disk.failAt = failAt;
    disk.failFromThereOn = fromThereOn;
    int status = scene.run(disk);
    if (!disk.faultMet) {
      EXPECT_EQ(failAt, trace.size() + 1) << "fault points not all met";
      break;
    }
    ++met;
    std::string where = std::string(fromThereOn ? "from " : "at ") + std::to_string(failAt) +
                        " of kind " + std::to_string(static_cast<int>(kind)) + " on " +
                        trace[failAt - 1].second + ", device: " + scene.device;
    checkFiles(scene, disk, status, good, where);
    bool indexKept = !scene.isDevice("out.idx");
    bool logKept = !scene.isDevice("changes.log");
    bool hasIndex = !indexKept || disk.files.count("out.idx") != 0;
    bool hasLog = !logKept || disk.files.count("changes.log") != 0;
    if (!fromThereOn) {
      Expected expected = single(trace, failAt - 1);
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
      EXPECT_TRUE(hasIndex) << where;
      EXPECT_TRUE(hasLog || disk.output.find(kLogLost) != std::string::npos) << where;
      continue;
    }
    EXPECT_TRUE(status == 1 || status == 255) << where;
    EXPECT_TRUE(status == 1 ? endsWithOpenError(disk.output) : endsWith(disk.output, kFailed))
        << where << disk.output;
    EXPECT_EQ(disk.output.find("New index written"), std::string::npos) << where;
    // Only a failed removal, or a file whose kind could not be told, stays after a failure.
    if (kind != Operation::Any && kind != Operation::Unlink && kind != Operation::Stat) {
      EXPECT_FALSE(indexKept && hasIndex) << where;
      EXPECT_FALSE(logKept && hasLog) << where;
    }
  }
  return met;
}

TEST(ComparerFaults, EveryFailingFileOperation) {
  int points = 0;
  for (const char* device : {"", "changes.log", "out.idx"}) {
    Scene scene{device};
    Reference good = reference(scene);
    ASSERT_GT(good.newIndex.size(), 8000u);
    for (Operation kind :
         {Operation::Any, Operation::Open, Operation::Create, Operation::Read, Operation::Write,
          Operation::Seek, Operation::Close, Operation::Unlink, Operation::Stat}) {
      for (bool fromThereOn : {false, true}) points += faultLoop(scene, good, kind, fromThereOn);
    }
  }
  std::printf("comparer fault points covered: %d\n", points);
  ::testing::Test::RecordProperty("faultPoints", points);
  EXPECT_GT(points, 200);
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
      disk.faultOn = Operation::Read;
      disk.failAt = failAt;
      const char* args[] = {option, "old", "new", "out"};
      int status = runComparer(4, const_cast<char**>(args), disk);
      if (!disk.faultMet) break;
      const std::string& name = disk.trace[failAt - 1].second;
      std::string where = std::string(option) + " read " + std::to_string(failAt) + " on " + name;
      bool first = true;
      for (uint64_t i = 0; i + 1 < failAt; ++i) first = first && disk.trace[i].second != name;
      EXPECT_EQ(status, first ? 1 : 255) << where;
      EXPECT_TRUE(endsWith(disk.output, first
                                            ? "open error: input file " + shown(name) + "\n"
                                            : "Error reading file " + shown(name) + "\n" + kFailed))
          << where << disk.output;
      EXPECT_EQ(disk.output.find("Error in file"), std::string::npos) << where << disk.output;
      EXPECT_EQ(disk.files.count("out"), 0u) << where;
    }
  }
}

}  // namespace
}  // namespace korven
