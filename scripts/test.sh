#!/usr/bin/env bash
# Builds and runs the whole test suite: once with warnings as errors, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then every fuzz target for a short bounded
# time (FUZZ_SECONDS each, 15 by default; 0 leaves them out) under the same sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DKORVEN_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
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
    apt-get update -qq >/dev/null && apt-get install -y -qq clang-14 libclang-rt-14-dev >/dev/null
  fi
  if ! fuzzer_ready; then
    echo "fuzz: no clang with libFuzzer on this machine; fuzz targets not run" >&2
    return 1
  fi
  FUZZ_SCRATCH=1 scripts/fuzz.sh all "$seconds" 1
}

run_suite build
run_suite build-sanitize -DKORVEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
run_fuzz
echo "All tests passed."
