// Compressed indexes through the real program: every output as for the text they hold, and a
// damaged or cut one refused before anything is written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "comparer/files/memory_disk.h"
#include "comparer/frontend/comparer_run.h"
#include "tests/compressing.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace korven {
namespace {

using harness::compressed;
using harness::Packing;
using harness::ProgramResult;
using harness::ProgramRun;

ProgramResult korven(const ProgramRun& run) {
  return harness::runProgram(KORVEN_BINARY, run);
}

// The program with TMPDIR set to tmpdir.
ProgramResult korven(ProgramRun run, const std::string& tmpdir) {
  run.args.insert(run.args.begin(), {"TMPDIR=" + tmpdir, KORVEN_BINARY});
  return harness::runProgram("/usr/bin/env", run);
}

std::string example(const std::string& name) {
  return harness::readFile(std::string(EXAMPLES_DIR) + "/" + name);
}

struct Pair {
  const char* what;
  std::string older;
  std::string newer;
  std::vector<std::string> options;
};

std::vector<Pair> pairs() {
  return {
      {"the examples", example("older.idx"), example("newer.idx"), {"/D"}},
      {"bare line feeds and a Ctrl-Z",
       "Directory a\r\nx.zip 1\r\ny.zip 2\r\n",
       "Directory a\nx.zip 1\nz.zip 3\n\x1a"
       "Directory ignored\nw.zip 4\n",
       {"/N"}},
      {"an error with its line number",
       "Directory a\nx.zip 1\n",
       "Directory a\nx.zip 1\n#COMMENT\nopen\n",
       {}},
      {"an empty newer index", "Directory a\nx.zip 1\n", "", {}},
      {"ls -lR listings", example("listing-older.txt"), example("listing-newer.txt"), {"--ls"}},
  };
}

ProgramRun runOf(const Pair& pair, const std::string& older, const std::string& newer) {
  ProgramRun run;
  run.args = pair.options;
  for (const char* name : {"old.idx", "new.idx", "out.idx", "changes.log"})
    run.args.push_back(name);
  run.files = {{"old.idx", older}, {"new.idx", newer}};
  run.input = "a description\n";
  return run;
}

// Everything but the inputs themselves.
std::map<std::string, std::string> outputs(ProgramResult result) {
  result.files.erase("old.idx");
  result.files.erase("new.idx");
  return result.files;
}

TEST(CompressedInputs, SameOutputsAsTheTextTheyHold) {
  for (const Pair& pair : pairs()) {
    ProgramResult plain = korven(runOf(pair, pair.older, pair.newer));
    for (Packing packing : harness::kPackings) {
      for (int which = 1; which <= 3; ++which) {
        SCOPED_TRACE(std::string(pair.what) + ", " + harness::packingName(packing) + ", " +
                     (which == 1   ? "older"
                      : which == 2 ? "newer"
                                   : "both"));
        std::string older = which & 1 ? compressed(pair.older, packing) : pair.older;
        std::string newer = which & 2 ? compressed(pair.newer, packing) : pair.newer;
        ProgramResult result = korven(runOf(pair, older, newer));
        EXPECT_EQ(result.status, plain.status);
        EXPECT_EQ(result.output, plain.output);
        EXPECT_EQ(outputs(result), outputs(plain));
        EXPECT_EQ(result.files["old.idx"], older);
        EXPECT_EQ(result.files["new.idx"], newer);
      }
    }
  }
}

// libarchive is loaded by a run that reads an input only it unpacks, and by no other run: a run
// on plain, gzip or compress inputs does not pay for its start. (The loader tells what it loads.)
TEST(CompressedInputs, LibarchiveLoadedOnlyWhenAnInputNeedsIt) {
  const Pair pair = pairs()[0];
  const struct {
    const char* what;
    std::string older;
    std::string newer;
    bool loads;
  } cases[] = {
      {"plain", pair.older, pair.newer, false},
      {"gzip", compressed(pair.older, Packing::Gzip), pair.newer, false},
      {"compress", compressed(pair.older, Packing::Compress), pair.newer, false},
      {"xz", pair.older, compressed(pair.newer, Packing::Xz), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRun run = runOf(pair, c.older, c.newer);
    run.args.insert(run.args.begin(), {"LD_DEBUG=files", KORVEN_BINARY});
    ProgramResult result = harness::runProgram("/usr/bin/env", run);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors.find("libarchive") != std::string::npos, c.loads) << result.errors;
  }
}

// A .Z text that is itself a .Z stream is unpacked once: the inner stream's bytes are the
// newer index's prologue, copied into the new index as they stand, as they are when the same
// text comes gzip-compressed.
TEST(CompressedInputs, ACompressStreamWithinIsReadAsItsBytes) {
  const std::string inner = compressed("Directory a\r\nx.zip 1\r\n", Packing::Compress);
  const std::string text = inner + "\r\nDirectory a\r\nx.zip 1\r\ny.zip 2\r\n";
  const Pair pair{"", "Directory a\r\nx.zip 1\r\n", text, {}};
  ProgramResult throughGzip = korven(runOf(pair, pair.older, compressed(text, Packing::Gzip)));
  ASSERT_EQ(throughGzip.status, 0) << throughGzip.output;
  ASSERT_NE(throughGzip.files["out.idx"].find(inner + "\r\nDirectory a\r\n"), std::string::npos);
  ProgramResult result = korven(runOf(pair, pair.older, compressed(text, Packing::Compress)));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, throughGzip.output);
  EXPECT_EQ(outputs(result), outputs(throughGzip));
}

// A cut or damaged stream is an open error with the decompressor's reason; outputs of an
// earlier run stay as they were, and nothing is left in TMPDIR.
TEST(CompressedInputs, CutOrDamagedStreamIsAnOpenError) {
  std::string text;
  for (int i = 0; i < 4000; ++i) {
    text += "file" + std::to_string(i) + ".zip  " + std::to_string(i * 13) + "  a file\r\n";
  }
  const std::string older = "Directory a\r\nx.zip 1\r\n";
  const std::string newer = "Directory a\r\n" + text;
  harness::TempDir temporaries;
  for (Packing packing : harness::kPackings) {
    const std::string whole = compressed(newer, packing);
    std::string damaged = whole;
    for (size_t at = whole.size() / 2; at < whole.size() / 2 + 8; ++at) damaged[at] ^= 0x55;
    std::vector<std::pair<const char*, std::string>> files = {{"damaged", damaged}};
    if (packing == Packing::Compress) {
      files = {{"a code for nothing", whole.substr(0, 3) + "\xff\xff" + whole.substr(5)}};
    } else {
      files.push_back({"cut short", whole.substr(0, whole.size() * 2 / 3)});
    }
    for (const auto& [what, file] : files) {
      SCOPED_TRACE(std::string(harness::packingName(packing)) + ", " + what);
      ProgramRun run = runOf({}, older, file);
      run.files["out.idx"] = "an earlier index\r\n";
      run.files["changes.log"] = "an earlier log\r\n";
      ProgramResult result = korven(run, temporaries.path());
      EXPECT_EQ(result.status, 1);
      const std::string opening = "\nopen error: input file NEW.IDX: ";
      size_t at = result.output.rfind(opening);
      ASSERT_NE(at, std::string::npos) << result.output;
      std::string reason = result.output.substr(at + opening.size());
      EXPECT_GT(reason.size(), 1u);
      EXPECT_EQ(reason.find('\n'), reason.size() - 1) << reason;
      if (packing == Packing::Gzip && std::string(what) == "cut short") {
        EXPECT_EQ(reason, "damaged or cut short compressed data\n");
      }
      EXPECT_EQ(result.output.find("Performing pass 1"), std::string::npos);
      EXPECT_EQ(result.files, run.files);
      EXPECT_EQ(harness::readTree(temporaries.path()).size(), 0u);
    }
  }
}

// The copy goes where TMPDIR says, and leaves nothing there; when it cannot be made or
// written (here a file-size limit stands for a full /tmp), that is the input's open error with
// the system's reason.
TEST(CompressedInputs, TheCopyInTmpdir) {
  std::string index = "Directory a\r\n";
  for (int i = 0; i < 400; ++i) index += "file" + std::to_string(i) + ".zip 1\r\n";
  harness::TempDir temporaries;
  struct Case {
    std::string tmpdir;
    rlim_t sizeLimit;
    int status;
    std::string tail;
  };
  const Case cases[] = {
      {temporaries.path(), RLIM_INFINITY, 0, "0 new files, 0 files not found\n"},
      {temporaries.file("missing"), RLIM_INFINITY, 1,
       "open error: input file OLD.IDX: No such file or directory\n"},
      {temporaries.path(), 4096, 1, "open error: input file OLD.IDX: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpdir + " " + std::to_string(c.sizeLimit));
    ProgramRun run = runOf({}, compressed(index, Packing::Gzip), index);
    rlim_t limit = c.sizeLimit;
    run.inChild = [limit] {
      struct rlimit size = {limit, limit};
      setrlimit(RLIMIT_FSIZE, &size);
    };
    ProgramResult result = korven(run, c.tmpdir);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(harness::endsWith(result.output, c.tail)) << result.output;
    if (c.status != 0) {
      EXPECT_EQ(outputs(result).size(), 0u);
    }
    EXPECT_EQ(harness::readTree(temporaries.path()).size(), 0u);
  }
}

// Every operation of a run on a compressed pair fails in turn. One on a copy while it is made,
// or on its compressed file, is that input's open error, before anything is created; a later
// one ends the run as it does for plain inputs; no copy outlives the run.
TEST(CompressedInputs, EveryFailingOperationOfARun) {
  std::string older = "Directory a\r\n";
  std::string newer = "Directory a\r\n";
  for (int i = 0; i < 400; ++i) {
    older += "file" + std::to_string(i) + ".zip  1000  an older file\r\n";
    newer += "file" + std::to_string(i + 3) + ".zip  1000  a newer file\r\n";
  }
  using Operation = MemoryDisk::Operation;
  auto run = [&](MemoryDisk& disk) {
    disk.files["old.idx"] = compressed(older, Packing::Bzip2);
    disk.files["new.idx"] = compressed(newer, Packing::Gzip);
    disk.readSize = 2000;
    const char* args[] = {"old.idx", "new.idx", "out.idx", "changes.log"};
    return runComparer(4, const_cast<char**>(args), disk);
  };
  MemoryDisk good;
  ASSERT_EQ(run(good), 0) << good.output;
  size_t opened = 0;  // the operations that open the inputs, before any on an output
  auto onAnInput = [&](const std::string& name) {
    return name == "old.idx" || name == "new.idx" || name.starts_with("(unnamed");
  };
  while (onAnInput(good.trace[opened].second)) ++opened;
  for (size_t at = 1; at <= good.trace.size(); ++at) {
    auto [operation, name] = good.trace[at - 1];
    SCOPED_TRACE(std::to_string(at) + " on " + name);
    MemoryDisk disk;
    disk.failAt(Operation::Any, at, false);
    int status = run(disk);
    for (const auto& [file, content] : disk.files) EXPECT_FALSE(file.starts_with("(unnamed"));
    if (at <= opened) {
      bool older = name == "old.idx" || name == "(unnamed 1)";
      EXPECT_EQ(status, 1);
      EXPECT_TRUE(harness::endsWith(disk.output, std::string("open error: input file ") +
                                                     (older ? "OLD.IDX" : "NEW.IDX") +
                                                     ": Input/output error\n"))
          << disk.output;
      EXPECT_EQ(disk.files.size(), 2u);
    } else if (status == 0) {
      EXPECT_EQ(disk.files["out.idx"], good.files["out.idx"]);
    } else {
      EXPECT_EQ(disk.files.count("out.idx"), 0u) << disk.output;
      EXPECT_EQ(disk.files.count("changes.log"), 0u);
    }
  }
}

}  // namespace
}  // namespace korven
