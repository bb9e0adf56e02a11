// Faults the real file system cannot be made to show on demand: failing reads, writes,
// syncs, closes, renames, temporary files, owners and modes, on files in memory.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "cleaner/cleaner_run.h"
#include "cleaner/console_texts_test.h"
#include "cleaner/memory_disk.h"
#include "tests/run_program.h"

namespace korsweep {
namespace {

using harness::endsWith;
using Operation = MemoryDisk::Operation;
using Names = std::vector<std::string>;

const std::string kQuestion = "Overwrite input file (Y|N)? ";
const std::string kIndex = "a\n**NEW** b\n#COMMENT NOCOPY\nc\n#ENDCOMMENT\n";
const std::string kCleaned = "a\nb\n";
const std::string kOld = "an earlier run's text\n";
const std::string kIoError = ": Input/output error\n";
const std::string kReport =
    "Complete lines removed: 3\n"
    "          -in comments: 3\n"
    "          -other:       0\n"
    "Partial lines removed:  1\n";

// The first temporary names a run tries.
std::string temporary(const std::string& prefix, unsigned nth = 0) {
  return prefix + MemoryDisk::temporaryLetters(nth);
}
const std::string kInPlace = temporary("KORSWEEP.");
const std::string kBeside = temporary("out.idx.");

struct Scene {
  MemoryDisk disk;
  explicit Scene(const std::string& index = kIndex, unsigned mode = 0640) {
    disk.addFile("in.idx", index, mode);
    disk.setInput("y\n");
  }
  int run(std::vector<std::string> arguments) { return runCleaner(disk, std::move(arguments)); }
  std::string overwriting() const { return kBanner + kQuestion + "\n" + "Cleaning in.idx ...\n"; }
};

TEST(CleanerRunFaultsTest, FirstReadFailingIsAnOpenError) {
  Scene setup;
  setup.disk.failCall(Operation::Read, 1);
  EXPECT_EQ(setup.run({"in.idx", "out.idx"}), 1);
  EXPECT_EQ(setup.disk.output(), kBanner + "open error: input file in.idx" + kIoError);
  EXPECT_EQ(setup.disk.names(), Names{"in.idx"});
  EXPECT_EQ(setup.disk.openHandles(), 0);
}

TEST(CleanerRunFaultsTest, LaterReadErrorIsNotTheEnd) {
  // Inside an open block too: the error is reported, not an unterminated comment.
  for (const std::string& index : {kIndex, std::string("#COMMENT\nx\n")}) {
    Scene setup(index);
    setup.disk.setFaultError(ENXIO);
    setup.disk.failCall(Operation::Read, 2);  // the one that would have found the end
    EXPECT_EQ(setup.run({"in.idx", "out.idx"}), 1);
    EXPECT_EQ(setup.disk.output(), kBanner +
                                       "Cleaning in.idx ...\nError reading file in.idx: No such "
                                       "device or address\n");
    EXPECT_EQ(setup.disk.names(), Names{"in.idx"});
    EXPECT_EQ(setup.disk.content("in.idx"), index);
  }
}

// The reason is the system's text for the error, whatever the error is.
TEST(CleanerRunFaultsTest, WriteSyncOrCloseFailureRemovesTheTemporaryFile) {
  struct {
    Operation operation;
    int error;
    std::string reason;
  } cases[] = {
      {Operation::Write, ENOSPC, ": No space left on device\n"},
      {Operation::Write, EFBIG, ": File too large\n"},
      {Operation::Sync, EIO, kIoError},
      {Operation::Close, EDQUOT, ": Disk quota exceeded\n"},
  };
  for (const auto& test : cases) {
    Scene named;
    named.disk.addFile("out.idx", kOld);
    named.disk.setFaultError(test.error);
    named.disk.failOn(test.operation, kBeside);
    EXPECT_EQ(named.run({"in.idx", "out.idx"}), 1);
    EXPECT_EQ(named.disk.output(),
              kBanner + "Cleaning in.idx ...\nError writing file out.idx" + test.reason);
    EXPECT_EQ(named.disk.names(), (Names{"in.idx", "out.idx"}));
    EXPECT_EQ(named.disk.content("out.idx"), kOld);

    Scene over;
    over.disk.setFaultError(test.error);
    over.disk.failOn(test.operation, kInPlace);
    EXPECT_EQ(over.run({"in.idx"}), 1);
    EXPECT_EQ(over.disk.output(), over.overwriting() + "Error writing file in.idx" + test.reason);
    EXPECT_EQ(over.disk.names(), Names{"in.idx"});
    EXPECT_EQ(over.disk.content("in.idx"), kIndex);
    EXPECT_EQ(over.disk.calls(Operation::Rename), 0u);
    EXPECT_EQ(over.disk.openHandles(), 0);
  }
}

TEST(CleanerRunFaultsTest, FailedWriteToADeviceLeavesTheDevice) {
  Scene setup;
  setup.disk.addDevice("full", true);
  EXPECT_EQ(setup.run({"in.idx", "full"}), 1);
  EXPECT_EQ(setup.disk.output(),
            kBanner + "Cleaning in.idx ...\nError writing file full: No space left on device\n");
  EXPECT_TRUE(setup.disk.exists("full"));
  EXPECT_EQ(setup.disk.calls(Operation::Unlink), 0u);
  EXPECT_EQ(setup.disk.calls(Operation::Create), 1u);  // the device's own: no temporary file
}

// The replacement carries the old file's owner and group where the process may set them, the
// group alone where only that is allowed, and a set-ID bit only with its ID kept.
TEST(CleanerRunFaultsTest, ReplacementKeepsModeOwnerAndGroupAsFarAsAllowed) {
  struct {
    const char* name;
    uid_t user;
    uid_t owner;
    gid_t group;
    unsigned mode;
    uid_t ownerAfter;
    gid_t groupAfter;
    unsigned modeAfter;
  } cases[] = {
      {"own file", 1000, 1000, 1000, 0604, 1000, 1000, 0604},
      {"root, another user's set-ID file", 0, 2000, 3000, 06755, 2000, 3000, 06755},
      {"another user's file in the user's group", 1000, 2000, 1000, 06755, 1000, 1000, 02755},
      {"own file in a group the user is not in", 1000, 1000, 3000, 06644, 1000, 1000, 04644},
      {"sticky bit stays anyway", 1000, 2000, 3000, 01644, 1000, 1000, 01644},
  };
  for (const auto& test : cases) {
    for (bool inPlace : {true, false}) {
      MemoryDisk disk;
      disk.setIdentity(test.user, 1000);
      disk.addFile("in.idx", kIndex, test.mode, test.owner, test.group);
      disk.addFile("out.idx", kOld, test.mode | 0222, test.owner, test.group);
      disk.setInput("y\n");
      std::vector<std::string> arguments{"in.idx"};
      if (!inPlace) arguments.push_back("out.idx");
      std::string result = inPlace ? "in.idx" : "out.idx";
      unsigned writable = inPlace ? 0 : 0222;
      EXPECT_EQ(runCleaner(disk, arguments), 0) << test.name << disk.output();
      EXPECT_EQ(disk.content(result), kCleaned) << test.name;
      EXPECT_EQ(disk.mode(result), test.modeAfter | writable) << test.name << " " << inPlace;
      EXPECT_EQ(disk.owner(result), test.ownerAfter) << test.name;
      EXPECT_EQ(disk.group(result), test.groupAfter) << test.name;
      EXPECT_EQ(disk.names(), (Names{"in.idx", "out.idx"})) << test.name;
    }
  }
}

TEST(CleanerRunFaultsTest, NewOutFileGetsTheModeOfANewFile) {
  Scene setup(kIndex, 0600);
  EXPECT_EQ(setup.run({"in.idx", "out.idx"}), 0);
  EXPECT_EQ(setup.disk.mode("out.idx"), 0644u);  // 0666 less the umask
}

TEST(CleanerRunFaultsTest, FailedRenameKeepsTheIndexAndTheCleanedText) {
  Scene over;
  over.disk.failCall(Operation::Rename, 1);
  EXPECT_EQ(over.run({"in.idx"}), 1);
  EXPECT_EQ(over.disk.output(), over.overwriting() + "Error overwriting input file!\n" +
                                    "The cleaned index is in " + kInPlace + "\n");
  EXPECT_EQ(over.disk.content("in.idx"), kIndex);
  EXPECT_EQ(over.disk.content(kInPlace), kCleaned);
  EXPECT_EQ(over.disk.mode(kInPlace), 0640u);

  // Into an out-file it is a write failure, and the temporary file goes.
  Scene named;
  named.disk.addFile("out.idx", kOld);
  named.disk.failCall(Operation::Rename, 1);
  EXPECT_EQ(named.run({"in.idx", "out.idx"}), 1);
  EXPECT_EQ(named.disk.output(),
            kBanner + "Cleaning in.idx ...\nError writing file out.idx" + kIoError);
  EXPECT_EQ(named.disk.names(), (Names{"in.idx", "out.idx"}));
  EXPECT_EQ(named.disk.content("out.idx"), kOld);
}

TEST(CleanerRunFaultsTest, OutputThatCannotBePreparedIsAnOpenError) {
  struct {
    Operation operation;
    bool inPlace;
  } cases[] = {
      {Operation::Create, true},   {Operation::Create, false},   {Operation::SetMode, true},
      {Operation::SetMode, false}, {Operation::CanWrite, false},
  };
  for (const auto& test : cases) {
    Scene setup;
    setup.disk.addFile("out.idx", kOld);
    setup.disk.failCall(test.operation, 1);
    std::vector<std::string> arguments{"in.idx"};
    if (!test.inPlace) arguments.push_back("out.idx");
    EXPECT_EQ(setup.run(arguments), 1);
    std::string asked = test.inPlace ? kQuestion + "\n" : "";
    std::string shown = test.inPlace ? "in.idx" : "out.idx";
    EXPECT_EQ(setup.disk.output(), kBanner + asked + "open error: output file " + shown + kIoError)
        << static_cast<int>(test.operation);
    EXPECT_EQ(setup.disk.names(), (Names{"in.idx", "out.idx"}));
    EXPECT_EQ(setup.disk.content("out.idx"), kOld);
    EXPECT_EQ(setup.disk.openHandles(), 0);
  }
}

TEST(CleanerRunFaultsTest, OutFileThatMayNotBeWrittenIsRefusedButTheIndexMayBeReplaced) {
  Scene named;
  named.disk.addFile("out.idx", kOld, 0444);
  EXPECT_EQ(named.run({"in.idx", "out.idx"}), 1);
  EXPECT_EQ(named.disk.output(), kBanner + "open error: output file out.idx: Permission denied\n");
  EXPECT_EQ(named.disk.content("out.idx"), kOld);

  Scene over(kIndex, 0444);
  EXPECT_EQ(over.run({"in.idx"}), 0);
  EXPECT_EQ(over.disk.content("in.idx"), kCleaned);
  EXPECT_EQ(over.disk.mode("in.idx"), 0444u);
}

// Other files of the directory are never reused, emptied or followed: an old temporary name, a
// link or device under it, and a file that has the name the run tries first.
TEST(CleanerRunFaultsTest, FilesAlreadyInTheDirectoryAreLeftAlone) {
  Scene setup;
  setup.disk.addFile("victim", "keep");
  setup.disk.addSymlink("KORSWEEP.$$$", "victim");
  setup.disk.addDevice("KORSWEEP.dev", false);
  setup.disk.addFile(kInPlace, "planted");
  EXPECT_EQ(setup.run({"in.idx"}), 0);
  EXPECT_EQ(setup.disk.output(), setup.overwriting() + "Cleaned file is in.idx\n" + kReport);
  EXPECT_EQ(setup.disk.content("in.idx"), kCleaned);
  EXPECT_EQ(setup.disk.content("victim"), "keep");
  EXPECT_EQ(setup.disk.content(kInPlace), "planted");
  EXPECT_EQ(setup.disk.names(),
            (Names{"KORSWEEP.$$$", kInPlace, "KORSWEEP.dev", "in.idx", "victim"}));
}

// A name that is a link: the file it leads to is replaced and the link stays; a link that
// leads nowhere gets its target created.
TEST(CleanerRunFaultsTest, LinksAreFollowedToTheFileTheyLeadTo) {
  Scene over;
  over.disk.addSymlink("link.idx", "in.idx");
  EXPECT_EQ(over.run({"link.idx"}), 0);
  EXPECT_EQ(over.disk.content("in.idx"), kCleaned);
  EXPECT_EQ(over.disk.content("link.idx"), "in.idx");  // still the link

  Scene named;
  named.disk.addDirectory("d");
  named.disk.addFile("d/real.idx", kOld, 0600);
  named.disk.addSymlink("d/out.idx", "real.idx");
  named.disk.addSymlink("dangling", "d/new.idx");
  EXPECT_EQ(named.run({"in.idx", "d/out.idx"}), 0);
  EXPECT_EQ(named.disk.content("d/real.idx"), kCleaned);
  EXPECT_EQ(named.disk.mode("d/real.idx"), 0600u);
  EXPECT_EQ(named.run({"in.idx", "dangling"}), 0);
  EXPECT_EQ(named.disk.content("d/new.idx"), kCleaned);
  EXPECT_EQ(named.disk.names(),
            (Names{"d", "d/new.idx", "d/out.idx", "d/real.idx", "dangling", "in.idx"}));
}

TEST(CleanerRunFaultsTest, IndexThatIsNoRegularFileIsNotOverwritten) {
  Scene setup;
  setup.disk.addDevice("tty", false);
  EXPECT_EQ(setup.run({"tty"}), 1);
  EXPECT_EQ(setup.disk.output(),
            kBanner + kQuestion + "\n" + "open error: output file tty: Not a regular file\n");
  EXPECT_EQ(setup.disk.calls(Operation::Open), 0u);
  EXPECT_EQ(setup.disk.calls(Operation::Create), 0u);
}

TEST(CleanerRunFaultsTest, FailedAllocationEndsTheRunAndLeavesNothing) {
  struct {
    Operation operation;
    std::string tail;
  } cases[] = {
      {Operation::Write, "Cleaning in.idx ...\nNot enough memory\n"},
      {Operation::Sync, "Cleaning in.idx ...\nNot enough memory\n"},
      {Operation::Create, "Not enough memory\n"},
  };
  for (const auto& test : cases) {
    Scene setup;
    setup.disk.addFile("out.idx", kOld);
    setup.disk.runOutOfMemoryAt(test.operation, 1);
    EXPECT_EQ(setup.run({"in.idx", "out.idx"}), 1);
    EXPECT_EQ(setup.disk.output(), kBanner + test.tail);
    EXPECT_EQ(setup.disk.names(), (Names{"in.idx", "out.idx"}));
    EXPECT_EQ(setup.disk.content("out.idx"), kOld);
    EXPECT_EQ(setup.disk.openHandles(), 0);
  }
}

// A realistic index, long enough that reads and writes move it in several pieces.
std::string bigIndex() {
  std::string text =
      "Index of ftp.example.org\r\n\r\n#COMMENT\r\nOne line per file.\r\n#ENDCOMMENT\r\n";
  for (int area = 0; area < 6; ++area) {
    if (area == 4) text += "** NEW DIRECTORY **\r\n";
    text += "Directory /pub/area" + std::to_string(area) + "\r\n";
    for (int file = 0; file < 14; ++file) {
      text += std::string(file % 5 == 3 ? "**NEW** " : "") + "FILE" + std::to_string(file) +
              ".ZIP   " + std::to_string(1000 + 37 * file) + "  1994-05-01  Archive\r\n";
      if (file % 6 == 1) text += "\tcontinued description\r\n";
    }
    text += "#COMMENT NOCOPY\r\n** Deleted or replaced files from directory /PUB/AREA" +
            std::to_string(area) + "\r\nOLD" + std::to_string(area) +
            ".ZIP  1  1993\r\n#ENDCOMMENT\r\n\r\n";
  }
  return text;
}

const std::string kBigIndex = bigIndex();

// Bare line feeds after a first line longer than the read buffer: finding its line end takes
// several reads, all before the output is opened.
std::string longFirstLine() {
  std::string text = std::string(70000, 'T') + "\n";
  for (char c : kBigIndex) {
    if (c != '\r') text += c;
  }
  return text;
}

// One of the runs the loops make fail: into an out-file that is there already, over the index
// (by its name, or as root through a link to another user's file), into a device.
struct FaultScene {
  enum Target { OutFile, Overwrite, OverwriteLink, Device } target;
  std::string index = kBigIndex;

  bool inPlace() const { return target == Overwrite || target == OverwriteLink; }
  std::string named() const { return target == OverwriteLink ? "link.idx" : "in.idx"; }
  std::vector<std::string> arguments() const {
    if (inPlace()) return {named()};
    return {"in.idx", target == Device ? "tty" : "out.idx"};
  }
  // The name messages give the output.
  std::string outputShown() const {
    return inPlace() ? named() : target == Device ? "tty" : "out.idx";
  }
  int run(MemoryDisk& disk) const {
    if (target == OverwriteLink) {
      disk.setIdentity(0, 0);
      disk.addFile("in.idx", index, 0640, 2000, 3000);
      disk.addSymlink("link.idx", "in.idx");
    } else {
      disk.addFile("in.idx", index, 0640);
    }
    if (target == Device) disk.addDevice("tty", false);
    if (target == OutFile) {
      disk.addFile("out.idx", kOld, 0600);
      disk.setAttribute("out.idx", "system.posix_acl_access", "an ACL");
      disk.setAttribute("out.idx", "user.note", "kept");
    }
    disk.setAttribute("in.idx", "user.origin", "ftp.example.org");
    disk.setInput("y\n");
    disk.limitTransfer(1000);
    return runCleaner(disk, arguments());
  }
  // Where the cleaned text is after a run that succeeded.
  std::string result() const { return inPlace() ? "in.idx" : target == Device ? "" : "out.idx"; }
};

struct Outcome {
  int status = 0;
  std::string tail;            // the end of standard output; empty: the complete run's
  bool keptTemporary = false;  // the cleaned text stays in the temporary file
};

bool isTemporary(const std::string& name) {
  return name.rfind("KORSWEEP.", 0) == 0 || name.rfind("out.idx.", 0) == 0;
}

// What the failure of trace[at], and of nothing else, leads to.
Outcome expectedOutcome(const FaultScene& scene,
                        const std::vector<std::pair<Operation, std::string>>& trace, size_t at) {
  auto [operation, name] = trace[at];
  const std::string output = scene.outputShown();
  const std::string openInput = "open error: input file " + scene.named() + kIoError;
  const std::string openOutput = "open error: output file " + output + kIoError;
  const std::string cleaning = "Cleaning " + scene.named() + " ...\n";
  bool readBefore = false;
  int statsSinceRead = 0;
  bool opened = false;
  bool created = false;
  bool firstOfKind = true;
  for (size_t i = 0; i < at; ++i) {
    readBefore = readBefore || trace[i].first == Operation::Read;
    opened = opened || trace[i].first == Operation::Open;
    created = created || trace[i].first == Operation::Create;
    firstOfKind = firstOfKind && trace[i].first != operation;
    if (readBefore && trace[i].first == Operation::Stat) ++statsSinceRead;
  }
  bool index = name == scene.named();
  switch (operation) {
    case Operation::Open:
      return {1, index ? openInput : openOutput};
    case Operation::Stat:
      if (isTemporary(name)) return {1, openOutput};
      // Before the open: only to refuse a device for the overwrite; the open then tells.
      if (!opened) return {};
      if (!readBefore) return {1, openInput};
      // Once the output is there, the index is looked at for a change at the end.
      if (index && created) return {1, cleaning + "Error reading file " + scene.named() + kIoError};
      // The out-file is looked at first to refuse the index file under another name; that it
      // cannot be looked at means it is not there.
      if (!scene.inPlace() && statsSinceRead == 0) return {};
      return {1, openOutput};
    case Operation::ReadLink:
    case Operation::CanWrite:
    case Operation::Create:
    case Operation::SetMode:
      return {1, openOutput};
    case Operation::SetOwner:
      return {};  // the group alone then, or nothing: no failure
    case Operation::GetAttribute:
    case Operation::SetAttribute:
      // The access ACL comes first and must be kept; the user attributes need not be.
      return firstOfKind ? Outcome{1, openOutput} : Outcome{};
    case Operation::Read:
      if (!readBefore) return {1, openInput};
      return {1, cleaning + "Error reading file " + scene.named() + kIoError};
    case Operation::Sync:
      return {1, cleaning + "Error writing file " + output + kIoError};
    case Operation::SyncDirectory:
      return {};  // after the rename, which has happened
    case Operation::Write:
      return {1, cleaning + "Error writing file " + output + kIoError};
    case Operation::Close:
      // Closing the index file, which was only read, cannot lose anything.
      if (index) return {};
      return {1, cleaning + "Error writing file " + output + kIoError};
    case Operation::Rename:
      if (scene.inPlace()) {
        return {1,
                cleaning + "Error overwriting input file!\nThe cleaned index is in " + name + "\n",
                true};
      }
      return {1, cleaning + "Error writing file " + output + kIoError};
    case Operation::Seek:
    case Operation::Unlink:
    case Operation::Any:
      break;
  }
  ADD_FAILURE() << "no removal in a run that succeeds";
  return {};
}

// The last line names the failure and its reason.
bool endsWithFailure(const std::string& output, const FaultScene& scene) {
  std::string last = output.substr(output.rfind('\n', output.size() - 2) + 1);
  for (const std::string& start : {"open error: input file " + scene.named() + ": ",
                                   "open error: output file " + scene.outputShown() + ": ",
                                   "Error reading file " + scene.named() + ": ",
                                   "Error writing file " + scene.outputShown() + ": "}) {
    if (last.rfind(start, 0) == 0 && last.size() > start.size() + 1) return true;
  }
  return last.rfind("The cleaned index is in KORSWEEP.", 0) == 0 &&
         endsWith(output, "Error overwriting input file!\n" + last);
}

// Fails the Nth operation of the kind for N = 1, 2, ... until a run meets no fault; returns
// how many fault points the loop met.
int cleanerFaultLoop(const FaultScene& scene, Operation kind, bool fromThereOn) {
  MemoryDisk plain;
  EXPECT_EQ(scene.run(plain), 0) << plain.output();
  const std::string cleaned = plain.content(scene.result());
  // The operations the loop makes fail, by their place in the whole run.
  const auto& trace = plain.trace();
  std::vector<size_t> points;
  for (size_t i = 0; i < trace.size(); ++i) {
    if (kind == Operation::Any || trace[i].first == kind) points.push_back(i);
  }
  const Names original = [&] {
    MemoryDisk disk;
    disk.failAt(Operation::Open, 1, true);  // a run that changes nothing
    scene.run(disk);
    return disk.names();
  }();
  int met = 0;
  for (unsigned nth = 1;; ++nth) {
    MemoryDisk disk;
    disk.failAt(kind, nth, fromThereOn);
    int status = scene.run(disk);
    if (!disk.faultMet()) {
      EXPECT_EQ(nth, points.size() + 1) << "fault points not all met";
      break;
    }
    ++met;
    std::string where = std::string(fromThereOn ? "from " : "at ") + std::to_string(nth) +
                        " of kind " + std::to_string(static_cast<int>(kind)) + " on " +
                        trace[points[nth - 1]].second + " into " + scene.outputShown();
    EXPECT_EQ(disk.openHandles(), 0) << where;
    EXPECT_EQ(disk.mode("in.idx"), 0640u) << where;
    if (status == 0) {
      EXPECT_EQ(disk.output(), plain.output()) << where;
      EXPECT_EQ(disk.names(), plain.names()) << where;
      EXPECT_EQ(disk.content(scene.result()), cleaned) << where;
    } else {
      EXPECT_EQ(disk.content("in.idx"), scene.index) << where;
      if (scene.target == FaultScene::OutFile) {
        EXPECT_EQ(disk.content("out.idx"), kOld) << where;
      }
      EXPECT_EQ(disk.output().find("Cleaned file is"), std::string::npos) << where;
    }
    Names left;
    for (const std::string& name : disk.names()) {
      if (isTemporary(name)) left.push_back(name);
    }
    if (!fromThereOn) {
      Outcome expected = expectedOutcome(scene, trace, points[nth - 1]);
      EXPECT_EQ(status, expected.status) << where << disk.output();
      if (!expected.tail.empty()) {
        EXPECT_TRUE(endsWith(disk.output(), expected.tail)) << where << disk.output();
      }
      if (status != 0) {
        EXPECT_EQ(left.size(), expected.keptTemporary ? 1u : 0u) << where;
        if (expected.keptTemporary && left.size() == 1) {
          EXPECT_EQ(disk.content(left[0]), cleaned) << where;
        }
      }
      continue;
    }
    // From there on every later operation of the kind fails too; the run ends as for the first
    // failure that matters.
    if (status == 0) continue;
    EXPECT_EQ(status, 1) << where;
    EXPECT_TRUE(endsWithFailure(disk.output(), scene)) << where << disk.output();
    if (left.empty()) {
      EXPECT_EQ(disk.names(), original) << where;
      continue;
    }
    // What may stay: the cleaned text after a failed replacement, or a file whose removal failed.
    bool replacement = endsWith(disk.output(), "The cleaned index is in " + left[0] + "\n");
    EXPECT_EQ(left.size(), 1u) << where;
    EXPECT_TRUE(disk.faultMetOn(Operation::Unlink) ||
                (replacement && disk.content(left[0]) == cleaned))
        << where;
  }
  return met;
}

// Whichever operation fails, once or from there on, the index file is either cleaned as asked
// or left exactly as it was, an out-file that stood there keeps its text, the run says what
// failed and why, no handle stays open, a device is never removed and no half-written output
// or temporary file stays behind.
TEST(CleanerRunFaultsTest, EveryFailingFileOperation) {
  int points = 0;
  for (FaultScene::Target target : {FaultScene::OutFile, FaultScene::Overwrite,
                                    FaultScene::OverwriteLink, FaultScene::Device}) {
    for (int kind = 0; kind < MemoryDisk::kOperationKinds; ++kind) {
      for (bool fromThereOn : {false, true}) {
        points += cleanerFaultLoop({target}, static_cast<Operation>(kind), fromThereOn);
        if (target == FaultScene::OutFile) {
          points += cleanerFaultLoop({target, longFirstLine()}, static_cast<Operation>(kind),
                                     fromThereOn);
        }
      }
    }
  }
  std::printf("cleaner fault points covered: %d\n", points);
  ::testing::Test::RecordProperty("faultPoints", points);
  EXPECT_GT(points, 100);
}

}  // namespace
}  // namespace korsweep

namespace korsweep {
namespace {

const std::string kAcl = "system.posix_acl_access";
using Attributes = std::map<std::string, std::string>;

// A replaced file's access ACL and user attributes go to its replacement, and nothing else of
// it: another name space's attribute is not copied, and the directory's default ACL gives a
// replaced file that had no ACL none. A new file gets the default, as creating it there does.
TEST(CleanerRightsTest, ReplacementTakesTheAccessAclAndUserAttributes) {
  for (bool inPlace : {true, false}) {
    MemoryDisk disk;
    disk.addDirectory("d");
    disk.setDefaultAcl("d", "default ACL");
    disk.addFile("d/in.idx", kIndex);
    disk.addFile("d/out.idx", kOld);
    disk.addFile("d/plain.idx", kOld);
    std::string replaced = inPlace ? "d/in.idx" : "d/out.idx";
    disk.setAttribute(replaced, kAcl, "the old ACL");
    disk.setAttribute(replaced, "user.note", "kept");
    disk.setAttribute(replaced, "trusted.note", "not copied");
    disk.setInput("y\n");
    std::vector<std::string> arguments{"d/in.idx"};
    if (!inPlace) arguments.push_back("d/out.idx");
    EXPECT_EQ(runCleaner(disk, arguments), 0) << disk.output();
    EXPECT_EQ(disk.content(replaced), kCleaned);
    EXPECT_EQ(disk.attributes(replaced), (Attributes{{kAcl, "the old ACL"}, {"user.note", "kept"}}))
        << inPlace;
  }
  MemoryDisk disk;
  disk.addDirectory("d");
  disk.setDefaultAcl("d", "default ACL");
  disk.addFile("d/in.idx", kIndex);
  disk.addFile("d/plain.idx", kOld);
  EXPECT_EQ(runCleaner(disk, {"d/in.idx", "d/plain.idx"}), 0);
  EXPECT_EQ(disk.attributes("d/plain.idx"), Attributes{});
  EXPECT_EQ(runCleaner(disk, {"d/in.idx", "d/new.idx"}), 0);
  EXPECT_EQ(disk.attributes("d/new.idx"), (Attributes{{kAcl, "default ACL"}}));
}

// An ACL that cannot be read or set is the output's open error, so that no file grants more
// than the one it replaces; a user attribute that cannot be copied is no error.
TEST(CleanerRightsTest, AclThatCannotBeKeptIsAnOpenError) {
  struct {
    Operation operation;
    unsigned nth;
    int status;
  } cases[] = {
      {Operation::GetAttribute, 1, 1},
      {Operation::SetAttribute, 1, 1},
      {Operation::GetAttribute, 3, 0},
      {Operation::SetAttribute, 2, 0},
  };
  for (const auto& test : cases) {
    Scene setup;
    setup.disk.addFile("out.idx", kOld);
    setup.disk.setAttribute("out.idx", kAcl, "the old ACL");
    setup.disk.setAttribute("out.idx", "user.note", "kept");
    setup.disk.setFaultError(EOPNOTSUPP);
    setup.disk.failCall(test.operation, test.nth);
    EXPECT_EQ(setup.run({"in.idx", "out.idx"}), test.status) << setup.disk.output();
    if (test.status == 1) {
      EXPECT_EQ(setup.disk.output(),
                kBanner + "open error: output file out.idx: Operation not supported\n");
      EXPECT_EQ(setup.disk.content("out.idx"), kOld);
      EXPECT_EQ(setup.disk.names(), (Names{"in.idx", "out.idx"}));
    } else {
      EXPECT_EQ(setup.disk.attributes("out.idx").at(kAcl), "the old ACL");
    }
  }
}

// An index that another writer changes while it is cleaned: a read failure at the end, and
// the out-file, or the index in place, as the writer left it.
TEST(CleanerRunFaultsTest, IndexChangedDuringTheRunIsAReadFailure) {
  for (bool inPlace : {true, false}) {
    Scene setup;
    if (!inPlace) setup.disk.addFile("out.idx", kOld);
    bool changed = false;
    setup.disk.beforeOperation = [&](Operation operation, const std::string&) {
      if (operation == Operation::Write && !changed) {
        changed = true;
        setup.disk.change("in.idx", kIndex + "LATE.ZIP\n");
      }
    };
    std::vector<std::string> arguments{"in.idx"};
    if (!inPlace) arguments.push_back("out.idx");
    EXPECT_EQ(setup.run(arguments), 1);
    std::string cleaning = inPlace ? setup.overwriting() : kBanner + "Cleaning in.idx ...\n";
    EXPECT_EQ(setup.disk.output(),
              cleaning + "Error reading file in.idx: file changed during the run\n");
    EXPECT_EQ(setup.disk.content("in.idx"), kIndex + "LATE.ZIP\n");
    EXPECT_EQ(setup.disk.names(), inPlace ? Names{"in.idx"} : (Names{"in.idx", "out.idx"}));
    if (!inPlace) {
      EXPECT_EQ(setup.disk.content("out.idx"), kOld);
    }
  }
}

// After a failed write nothing more of the index is read, whatever its length.
TEST(CleanerRunFaultsTest, NothingIsReadAfterAFailedWrite) {
  std::string index;
  while (index.size() < 2000000) index += "FILE.ZIP  1000  1994-05-01  An archive of this area\n";
  Scene setup(index);
  setup.disk.addDevice("full", true);
  setup.disk.limitTransfer(4096);
  EXPECT_EQ(setup.run({"in.idx", "full"}), 1);
  EXPECT_TRUE(endsWith(setup.disk.output(), "Error writing file full: No space left on device\n"));
  EXPECT_LE(setup.disk.calls(Operation::Read), 40u);
}

// Outputs named by a descriptor: standard output gets the console's text and the cleaned index
// in the order written, without being opened again; one not open at the start is refused.
TEST(CleanerRunFaultsTest, OutputsNamedByADescriptor) {
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    Scene setup;
    EXPECT_EQ(setup.run({"in.idx", name}), 0);
    EXPECT_EQ(setup.disk.output(), kBanner + "Cleaning in.idx ..." + kCleaned +
                                       "\nCleaned file is " + name + "\n" + kReport);
    EXPECT_EQ(setup.disk.calls(Operation::Create), 0u);
  }
  Scene closed;
  EXPECT_EQ(closed.run({"in.idx", "/dev/fd/4"}), 1);
  EXPECT_EQ(closed.disk.output(),
            kBanner + "open error: output file /dev/fd/4: Bad file descriptor\n");
  // An index named through /dev is not replaced, by its name or by a link's text.
  for (const char* name : {"/dev/shm/in.idx", "link.idx"}) {
    Scene over;
    over.disk.addFile("/dev/shm/in.idx", kIndex);
    over.disk.addSymlink("link.idx", "/dev/shm/in.idx");
    EXPECT_EQ(over.run({name}), 1);
    EXPECT_EQ(over.disk.output(), kBanner + kQuestion + "\nopen error: output file " + name +
                                      ": cannot replace a file named through /dev or /proc\n");
    EXPECT_EQ(over.disk.content("/dev/shm/in.idx"), kIndex);
    EXPECT_EQ(over.disk.calls(Operation::Create), 0u);
  }
}

// In a sticky directory that others may write, only links of the process's user or of the
// directory's owner are followed, and only their own files replaced.
TEST(CleanerRunFaultsTest, StickyDirectoryOfOthers) {
  constexpr uid_t kOther = 2000;
  struct {
    const char* output;
    const char* reason;  // nullptr: written
  } cases[] = {
      {"tmp/theirs.lnk", "Permission denied"},
      {"tmp/owners.lnk", nullptr},
      {"tmp/mine.lnk", nullptr},
      {"tmp/theirs.idx", "Operation not permitted"},
      {"tmp/mine.idx", nullptr},
  };
  for (const auto& test : cases) {
    Scene setup;
    setup.disk.addDirectory("tmp", 01777, 0);
    setup.disk.addFile("target.idx", kOld);
    setup.disk.addSymlink("tmp/theirs.lnk", "target.idx", kOther);
    setup.disk.addSymlink("tmp/owners.lnk", "target.idx", 0);
    setup.disk.addSymlink("tmp/mine.lnk", "target.idx");
    setup.disk.addFile("tmp/theirs.idx", kOld, 0666, kOther, kOther);
    setup.disk.addFile("tmp/mine.idx", kOld);
    int status = setup.run({"in.idx", test.output});
    if (test.reason == nullptr) {
      EXPECT_EQ(status, 0) << test.output << setup.disk.output();
      continue;
    }
    EXPECT_EQ(status, 1) << test.output;
    EXPECT_EQ(setup.disk.output(),
              kBanner + "open error: output file " + test.output + ": " + test.reason + "\n");
    EXPECT_EQ(setup.disk.content("target.idx"), kOld);
    EXPECT_EQ(setup.disk.content("tmp/theirs.idx"), kOld);
  }
}

// A final name too long to take the temporary suffix lends its first NAME_MAX less 7 bytes.
TEST(CleanerRunFaultsTest, TemporaryNameOfALongFinalName) {
  Scene setup;
  setup.disk.setNameMax(20);
  std::string name(20, 'n');
  EXPECT_EQ(setup.run({"in.idx", name}), 0) << setup.disk.output();
  EXPECT_EQ(setup.disk.content(name), kCleaned);
  bool seen = false;
  for (const auto& [operation, traced] : setup.disk.trace()) {
    if (operation == Operation::Write)
      seen = traced == std::string(13, 'n') + "." + traced.substr(14);
  }
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace korsweep
