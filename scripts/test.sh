#!/usr/bin/env bash
# Builds and runs the whole test suite: once with warnings as errors (and clang-tidy over that
# build, where it is installed; TIDY=0 leaves it out), once under AddressSanitizer and
# UndefinedBehaviorSanitizer; then every fuzz target for a short bounded time (FUZZ_SECONDS
# each, 15 by default; 0 leaves them out) under the same sanitizers.
# It builds in build-test/ and build-test-sanitize/, never in the README's build/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

# The build needs cmake, a C++ compiler, GoogleTest, and zlib's and libarchive's headers (the
# comparer reads compressed indexes through them); some tests need groff (the man pages
# are rendered), tmux (the console is tried on a terminal), dpkg-dev (the .deb's
# dependencies) and ncompress (.Z files that compress itself wrote), and are skipped with the
# reason where these cannot be had.
required_missing() {
  command -v cmake >/dev/null || echo cmake
  command -v c++ >/dev/null || echo g++
  echo '#include <gtest/gtest.h>' | c++ -x c++ -fsyntax-only - 2>/dev/null || echo libgtest-dev
  echo '#include <zlib.h>' | c++ -x c++ -fsyntax-only - 2>/dev/null || echo zlib1g-dev
  echo '#include <archive.h>' | c++ -x c++ -fsyntax-only - 2>/dev/null || echo libarchive-dev
}

optional_missing() {
  command -v groff >/dev/null || echo groff-base
  command -v tmux >/dev/null || echo tmux
  command -v dpkg-shlibdeps >/dev/null || echo dpkg-dev
  command -v compress >/dev/null || echo ncompress
}

prerequisites() {
  local missing
  missing=$( (required_missing; optional_missing) | tr '\n' ' ')
  if [[ -n $missing && $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
    echo "test.sh: installing ${missing}with apt-get: the build and the tests need them" >&2
    apt-get update -qq >/dev/null && apt-get install -y -qq $missing >/dev/null || true
  fi
  missing=$(required_missing | tr '\n' ' ')
  if [[ -n $missing ]]; then
    echo "test.sh: cannot build the tests: missing ${missing}(install these packages)" >&2
    exit 1
  fi
  missing=$(optional_missing | tr '\n' ' ')
  if [[ -n $missing ]]; then
    echo "test.sh: missing ${missing}: the tests that need them are skipped" >&2
  fi
}

# The whole record of each failed test, from ctest's log, so that the cause of a failed run
# stands at the end of its output, after the hundreds of lines of passed tests.
failed_tests_output() {
  local log=$1/Testing/Temporary
  [[ -f $log/LastTestsFailed.log && -f $log/LastTest.log ]] || return 0
  echo
  echo "test.sh: the failed tests in $1, as ctest logged them:"
  awk -F: 'NR == FNR { failed[$1] = 1; next }
           /^[0-9]+\/[0-9]+ Testing: / { split($0, at, "/"); show = at[1] in failed }
           show' "$log/LastTestsFailed.log" "$log/LastTest.log"
}

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DKORVEN_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  if ! ctest --test-dir "$dir" --output-on-failure -j "$jobs"; then
    failed_tests_output "$dir"
    return 1
  fi
}

# libFuzzer comes with clang; a machine without it gets it from the distribution.
fuzzer_ready() {
  local probe
  probe=$(mktemp -d)
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    >"$probe/probe.cc"
  local compiler
  for compiler in clang++ clang++-14; do
    if command -v "$compiler" >/dev/null &&
      "$compiler" -fsanitize=fuzzer,address,undefined "$probe/probe.cc" -o "$probe/probe" 2>/dev/null; then
      rm -rf "$probe"
      return 0
    fi
  done
  rm -rf "$probe"
  return 1
}

run_fuzz() {
  local seconds=${FUZZ_SECONDS:-15}
  [[ $seconds == 0 ]] && return 0
  if ! fuzzer_ready && [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
    echo "test.sh: installing clang-14 and libclang-rt-14-dev with apt-get: the fuzz targets need libFuzzer" >&2
    apt-get update -qq >/dev/null && apt-get install -y -qq clang-14 libclang-rt-14-dev >/dev/null
  fi
  if ! fuzzer_ready; then
    echo "test.sh: no clang with libFuzzer on this machine (packages clang-14, libclang-rt-14-dev); fuzz targets not run" >&2
    return 1
  fi
  FUZZ_SCRATCH=1 scripts/fuzz.sh all "$seconds" 1
}

# clang-tidy with the root .clang-tidy, where it is installed; TIDY=0 leaves it out.
run_tidy() {
  [[ ${TIDY:-1} == 0 ]] && return 0
  if ! command -v clang-tidy >/dev/null && ! command -v clang-tidy-14 >/dev/null; then
    echo "test.sh: no clang-tidy on this machine (package clang-tidy); its checks not run" >&2
    return 0
  fi
  TIDY_JOBS=$jobs scripts/tidy.sh build-test
}

prerequisites
run_suite build-test
run_tidy
run_suite build-test-sanitize -DKORVEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
run_fuzz
echo "All tests passed."
