#!/usr/bin/env bash
# Runs the libFuzzer targets under AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   scripts/fuzz.sh TARGET|all SECONDS [JOBS]
#
# TARGET is a file name of fuzz/ without _fuzz.cc's ".cc" (comparer_run_fuzz, ...), or all for
# every target one after the other. SECONDS is the wall time per target. JOBS above 1 runs that
# many fuzzing processes at once (-fork). The corpus grows in build-fuzz/corpus/TARGET, which
# starts from the seeds in fuzz/corpus/TARGET; a finding is written to build-fuzz/findings/TARGET/
# and makes the script fail. With FUZZ_SCRATCH=1 the corpus is a throw-away copy of the seeds.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 2 ]]; then
  echo "usage: scripts/fuzz.sh TARGET|all SECONDS [JOBS]" >&2
  exit 2
fi
target=$1
seconds=$2
jobs=${3:-1}
build=build-fuzz
# Undefined behaviour is a finding like any other, not a line in the log.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

compiler() {
  for candidate in clang++ clang++-14; do
    if command -v "$candidate" >/dev/null; then
      echo "$candidate"
      return
    fi
  done
}

cxx=$(compiler)
if [[ -z "$cxx" ]]; then
  echo "fuzz: no clang++ found" >&2
  exit 1
fi
CXX=$cxx cmake -S . -B "$build" -DKORVEN_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

if [[ $target == all ]]; then
  targets=$(cd fuzz && ls ./*_fuzz.cc | sed 's|^\./||; s|\.cc$||')
else
  targets=$target
fi

scratch=
trap '[[ -n "$scratch" ]] && rm -rf "$scratch"' EXIT
if [[ "${FUZZ_SCRATCH:-0}" == 1 ]]; then scratch=$(mktemp -d); fi

status=0
for name in $targets; do
  corpus=${scratch:-$build/corpus}/$name
  findings=$build/findings/$name
  mkdir -p "$corpus" "$findings"
  [[ -d fuzz/corpus/$name ]] && cp -n fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  log=$build/findings/$name.log
  args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/"
        -max_len=8192 -timeout=10 -rss_limit_mb=2048)
  if [[ $jobs -gt 1 ]]; then args+=(-fork="$jobs" -ignore_crashes=0); fi
  echo "fuzz: $name for ${seconds}s with $jobs job(s)"
  if ! "$build/$name" "${args[@]}" "$corpus" >"$log" 2>&1; then
    echo "fuzz: $name FOUND A FAULT; see $log and $findings/" >&2
    tail -n 40 "$log" >&2
    status=1
    continue
  fi
  # The last progress line carries the executions, coverage and corpus size.
  grep -E '^#[0-9]+' "$log" | tail -n 1 || true
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log" || true
  echo "fuzz: $name corpus $(ls "$corpus" | wc -l) files"
done
exit $status
