#!/usr/bin/env bash
# KORVEN's progress rows on an 80-column terminal (a tmux pane): directory names longer than the
# row, in ASCII and in UTF-8, and an input name longer than the row. No row may wrap, since a
# wrapped row cannot be rewritten in place and leaves junk on the row above; the screen after
# the run shows exactly the rows of the run, each cut one column before the edge.
#   tests/progress_row_test.sh KORVEN
# Exit status 77 (skipped) with the reason when tmux is missing or cannot run here.
set -euo pipefail
korven=$(realpath "$1")
if ! command -v tmux >/dev/null; then
  echo "progress row test: tmux is not installed, the rows are not tried on a terminal" >&2
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/korven-rows.XXXXXX")
sock=$work/tmux.sock
tmux() { command tmux -S "$sock" -f /dev/null "$@"; }
trap 'tmux kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "progress row test: $*" >&2
  exit 1
}

if ! tmux new-session -d -s probe -x 80 -y 40 'sleep 120' 2>tmux.err; then
  echo "progress row test: tmux cannot start here: $(cat tmux.err)" >&2
  exit 77
fi

# Runs the command in a pane of 80 columns and waits (at most 60 seconds) until it has ended.
# The bytes written to the pane are kept in $3.
run_in_pane() {
  local name=$1 command=$2 raw=$3
  tmux new-session -d -s "$name" -x 80 -y 40 \
    "tmux -S '$sock' wait-for go-$name; $command; echo \"exit \$?\"; tmux -S '$sock' wait-for -S done-$name; sleep 120"
  tmux pipe-pane -t "$name" -o "cat >'$work/$raw'"
  tmux wait-for -S "go-$name"
  timeout 60 tmux -S "$sock" -f /dev/null wait-for "done-$name" || fail "$name: the run did not end"
}

# The screen as text, without the empty rows at its bottom.
screen() {
  tmux capture-pane -p -J -t "$1" | sed -e 's/ *$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

# Two indexes of 200 directories whose names ($1 and a number, cut to 50 bytes by KORVEN) do not
# fit in a row after an input name of 50 characters; the newer has one new file in each.
make_pair() {
  local stem=$1 d
  : >old.idx
  : >new.idx
  for ((d = 1; d <= 200; d++)); do
    printf 'Directory /pub/%03d%s\nA%03d.ZIP 1\n' "$d" "$stem" "$d" >>old.idx
    printf 'Directory /pub/%03d%s\nA%03d.ZIP 1\nB%03d.ZIP 2\n' "$d" "$stem" "$d" "$d" >>new.idx
  done
}

expect_screen() {
  local name=$1 expected=$2 got
  got=$(screen "$name")
  [[ $got == "$expected" ]] || fail "$name: the screen shows"$'\n'"$got"$'\n'"instead of"$'\n'"$expected"
}

# Every progress row written (carriage return, ESC [ N C, ESC [ K, the name) is at most 79
# columns wide, counted in characters; the widest is 79.
check_rows() {
  local name=$1 piece widest=0 width text
  while IFS= read -r -d $'\r' piece; do
    [[ $piece =~ ^$'\e'\[([0-9]+)C$'\e'\[K([^$'\e\n']*) ]] || continue
    text=${BASH_REMATCH[2]}
    width=$((BASH_REMATCH[1] + ${#text}))
    ((width <= 79)) || fail "$name: a progress row of $width columns: $text"
    ((width > widest)) && widest=$width
  done <"$name.raw"
  ((widest == 79)) || fail "$name: the widest progress row has $widest columns"
}

export LC_ALL=C.UTF-8
older=$(printf 'older-%.0s' {1..8})xx.idx
newer=${older/older/newer}
tail_rows=$'done.\n\nNew index written to file OUT.IDX\n200 directories in '"${older^^}"', 200 directories in '"${newer^^}"$'\n(0 new directories, 0 directories not found)\n200 new files, 0 files not found\nexit 0'
for stem in "$(printf 'long-name-%.0s' {1..5})" "$(printf 'dé%.0s' {1..20})"; do
  make_pair "$stem"
  mv old.idx "$older"
  mv new.idx "$newer"
  run_in_pane rows "'$korven' '$older' '$newer' out.idx" rows.raw
  expect_screen rows $'\nKORVEN FTP-index analyzer program, version 2.1\n\nPerforming pass 1 (read pass):\n'"${older^^}: done."$'\n'"${newer^^}: done."$'\nComparing directory lists ... no differences encountered.\nPerforming pass 2 (read/write pass):\n'"$tail_rows"
  check_rows rows
  tmux kill-session -t rows
done

# An input name longer than the row: the read pass's row is cut at column 79, its "done." too.
long=$(printf 'older-index-%.0s' {1..8}).idx
make_pair "short"
mv old.idx "$long"
run_in_pane longname "'$korven' '$long' new.idx out.idx" longname.raw
shown="${long^^}: done."
expect_screen longname $'\nKORVEN FTP-index analyzer program, version 2.1\n\nPerforming pass 1 (read pass):\n'"${shown:0:79}"$'\nNEW.IDX: done.\nComparing directory lists ... no differences encountered.\nPerforming pass 2 (read/write pass):\ndone.\n\nNew index written to file OUT.IDX\n200 directories in '"${long^^}"$', 200 directories in NEW.IDX\n(0 new directories, 0 directories not found)\n200 new files, 0 files not found\nexit 0'
echo "progress rows as expected"
