// Runs as another user. The built programs may lie where that user cannot reach them (a
// checkout inside a private directory), so such a run is given a copy in a directory that
// everyone may enter, and a test that still cannot give the user what it needs skips with the
// reason.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/temp_dir.h"

namespace harness {

// A copy of a program, mode 0755, in a directory of its own under $TMPDIR, mode 0755.
class ReachableCopy {
 public:
  explicit ReachableCopy(const std::string& program);
  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
};

// Why the user (with group as its only group) cannot reach path with access mode `mode`
// (R_OK, W_OK, X_OK), or "" when it can: tried in a child that becomes that user.
std::string unreachableBy(uid_t user, gid_t group, const std::string& path, int mode);

}  // namespace harness
