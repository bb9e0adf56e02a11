#!/usr/bin/env bash
# Runs a command while the machine is busy: BUSY_LOOPS shell loops (20 by default) spin for as
# long as the command runs and are stopped when it ends, however it ends. For trying the test
# suite's steadiness, e.g.
#   scripts/under_load.sh ctest --test-dir build-test -j30 --repeat until-fail:20
set -uo pipefail
(($# > 0)) || {
  echo "usage: scripts/under_load.sh COMMAND [ARGUMENT...]" >&2
  exit 2
}
loops=()
stop() {
  ((${#loops[@]} > 0)) && kill "${loops[@]}" 2>/dev/null
  wait "${loops[@]}" 2>/dev/null
  loops=()
}
trap stop EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < ${BUSY_LOOPS:-20}; i++)); do
  (while :; do :; done) &
  loops+=($!)
done
"$@"
