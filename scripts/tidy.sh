#!/usr/bin/env bash
# Runs clang-tidy with the root .clang-tidy on every source that a build compiles (the programs,
# their tests and the harness; the fuzz targets and the bench as far as that build has them) and
# fails on any finding. The build directory, build-test/ by default, is configured first if it has
# no compile_commands.json yet; TIDY_JOBS clang-tidys run at once (all processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
tidy=$(command -v clang-tidy || command -v clang-tidy-14 || true)
if [[ -z $tidy ]]; then
  echo "tidy.sh: no clang-tidy on this machine (package clang-tidy)" >&2
  exit 1
fi
[[ -f $build/compile_commands.json ]] || cmake -S . -B "$build" >/dev/null
jobs=${TIDY_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Its stderr holds only counts of the warnings it was told to leave out.
if ! sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" | sort -u |
  xargs -P "$jobs" -n 4 "$tidy" -p "$build" --quiet 2>/dev/null; then
  echo "tidy.sh: clang-tidy has findings (above)" >&2
  exit 1
fi
echo "tidy.sh: no findings"
