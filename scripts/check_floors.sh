#!/usr/bin/env bash
# Shows the comparer's floors and what each includes from the others, and fails on an include
# that runs from a lower floor to a higher one. The floors, from the bottom: files (files and the
# process), reading, merging, frontend. The cleaner and the comparer include nothing of each
# other, and the shared test harness in tests/ nothing of either. Tests obey the same rule.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

floors=(files reading merging frontend)
floor_of() {
  local i
  for i in "${!floors[@]}"; do
    [[ $1 == comparer/${floors[$i]}/* ]] && { echo "$i"; return; }
  done
  case $1 in
    cleaner/*) echo cleaner ;;
    tests/*) echo tests ;;
    *) echo other ;;
  esac
}

declare -A arrows=()
bad=0
while IFS= read -r file; do
  from=$(floor_of "$file")
  while IFS= read -r included; do
    to=$(floor_of "$included")
    wrong=
    case $from:$to in
      cleaner:cleaner | cleaner:tests | tests:tests) ;;
      cleaner:* | tests:* | *:cleaner) wrong=yes ;;
      *:tests) ;;
      *) ((to > from)) && wrong=yes ;;
    esac
    if [[ -n $wrong ]]; then
      echo "check_floors: $file includes $included, a floor it may not see" >&2
      bad=1
    elif [[ $from != "$to" && $from != cleaner && $from != tests && $to != tests ]]; then
      key="${floors[$from]} -> ${floors[$to]}"
      arrows[$key]=$((${arrows[$key]:-0} + 1))
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find comparer cleaner tests -name '*.h' -o -name '*.cc' | sort)

echo "comparer floors, top down: frontend, merging, reading, files"
for key in "${!arrows[@]}"; do echo "  $key: ${arrows[$key]} includes"; done | sort
if ((bad)); then
  echo "check_floors: an include runs back up" >&2
  exit 1
fi
echo "check_floors: every include runs down"
