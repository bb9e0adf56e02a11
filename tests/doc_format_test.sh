#!/usr/bin/env bash
# The manual pages render without a warning and hold their sections in the usual order; the
# plain-text documents are ASCII without tabs, at most 80 columns wide.
#   tests/doc_format_test.sh SOURCE_DIR
# Exit status 77 (skipped) when groff is missing, after the plain-text checks.
set -euo pipefail
cd "$1"
fail=0

for text in READ.ME NEWS; do
  if LC_ALL=C grep -n $'[^ -~]' "$text" >&2; then
    echo "$text: the lines above hold a byte that is not printable ASCII" >&2
    fail=1
  fi
  if awk 'length > 80 { print FILENAME ":" FNR ": " length " columns"; bad = 1 } END { exit bad }' \
    "$text" >&2; then :; else fail=1; fi
done

if ! command -v groff >/dev/null; then
  echo "doc format test: groff is not installed, the manual pages are not rendered" >&2
  ((fail == 0)) && exit 77
  exit 1
fi
order='NAME SYNOPSIS DESCRIPTION OPTIONS EXIT STATUS ENVIRONMENT FILES EXAMPLES SEE ALSO'
for page in doc/korven.1 doc/korsweep.1; do
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1) || fail=1
  if [[ -n $warnings ]]; then
    echo "$page: groff says:"$'\n'"$warnings" >&2
    fail=1
  fi
  # Each section in its place; a page may leave one out.
  sections=$(sed -n 's/^\.SH //p' "$page" | tr -d '"' | paste -sd ' ')
  rest=" $order "
  for section in $(sed -n 's/^\.SH //p' "$page" | tr -d '"' | tr ' ' '_'); do
    section=${section//_/ }
    if [[ $rest != *" $section "* ]]; then
      echo "$page: the sections $sections are not in the order $order" >&2
      fail=1
      break
    fi
    rest=${rest#*" $section"}
  done
done
exit $fail
