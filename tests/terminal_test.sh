#!/usr/bin/env bash
# Both programs on a real terminal (a tmux pane of 80 columns): the screen during and after a
# run on a large pair, the screen left alone for help and typing mistakes, names with control
# characters, and no escape byte at all with TERM=dumb, TERM unset or a pipe.
#   tests/terminal_test.sh KORVEN KORSWEEP
# Exit status 77 (skipped) with the reason when tmux is missing or cannot run here.
# Every wait is for an event (a command's end, a row drawn in full) and ends at one deadline
# for the whole test, so that a slow or loaded machine only makes it take longer.
set -euo pipefail
deadline=$((SECONDS + ${TERMINAL_TEST_SECONDS:-600}))
korven=$(realpath "$1")
korsweep=$(realpath "$2")
examples=$(realpath "$(dirname "$0")/../examples")
work=$(mktemp -d "${TMPDIR:-/tmp}/korven-terminal.XXXXXX")
sock=$work/tmux.sock
cleanup() {
  tmux -S "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() {
  echo "terminal test: $*" >&2
  exit 1
}

# Waits until the command given holds; past the deadline the test fails with $1.
wait_until() {
  local what=$1
  shift
  until "$@"; do
    ((SECONDS < deadline)) || fail "$what"
    sleep 0.02
  done
}

# An escape byte that reached a stream that is no terminal.
no_escapes() {
  if grep -q $'\x1b' "$2"; then fail "$1: escape sequences written: $(od -c "$2" | head -5)"; fi
}

# Without a terminal first: a pipe never gets an escape byte, whatever TERM says.
cp "$examples/older.idx" "$examples/newer.idx" .
TERM=xterm "$korven" older.idx newer.idx piped.idx | cat >korven.out
TERM=xterm "$korsweep" piped.idx swept.idx | cat >korsweep.out
no_escapes "korven into a pipe" korven.out
no_escapes "korsweep into a pipe" korsweep.out

if ! command -v tmux >/dev/null; then
  echo "terminal test: tmux is not installed, the programs are not tried on a terminal" >&2
  exit 77
fi
tmux() { command tmux -S "$sock" -f /dev/null "$@"; }
if ! tmux new-session -d -s probe -x 80 -y 50 'sleep 100000' 2>"$work/tmux.err"; then
  echo "terminal test: tmux cannot start here: $(cat "$work/tmux.err")" >&2
  exit 77
fi

# Starts a pane named $1 running the command $2 once the test says "go"; the pane then writes
# the command's exit status and says "done-$1". The bytes written to the pane are kept in $1.raw.
start() {
  local name=$1 command=$2
  tmux new-session -d -s "$name" -x 80 -y 50 \
    "tmux -S '$sock' wait-for go-$name; $command; echo \"exit \$?\"; tmux -S '$sock' wait-for -S done-$name; sleep 100000"
  tmux pipe-pane -t "$name" -o "cat >'$work/$name.raw'"
  tmux wait-for -S "go-$name"
}

# The exit status line stands on the screen and, whole, in the bytes the pane got.
shown_exit() {
  grep -qaE $'^exit [0-9]+\r?$' "$1.raw" 2>/dev/null && screen "$1" | grep -qE '^exit [0-9]+$'
}

# Waits until the command has ended and the pane has shown its exit status.
finish() {
  local left=$((deadline - SECONDS))
  ((left > 0)) && timeout "$left" tmux -S "$sock" wait-for "done-$1" ||
    fail "$1: the command did not end: $(screen "$1")"
  wait_until "$1: the exit status is not shown: $(screen "$1")" shown_exit "$1"
}

# The screen as text, without the empty rows at its bottom.
screen() {
  tmux capture-pane -p -t "$1" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

expect_screen() {
  local name=$1 expected=$2 got
  got=$(screen "$name")
  [[ $got == "$expected" ]] || fail "$name: the screen shows"$'\n'"$got"$'\n'"instead of"$'\n'"$expected"
}

banner=$'\nKORVEN FTP-index analyzer program, version 2.1\n'

# Help, the version and typing mistakes leave what the screen showed before.
for args in --help --version /X "older.idx"; do
  name=k$(printf %s "$args" | tr -dc 'a-zA-Z')
  expected=$(echo before; "$korven" $args; echo "exit $?")
  start "$name" "echo before; '$korven' $args"
  finish "$name"
  expect_screen "$name" "$expected"
done
expected=$(echo before; "$korsweep" --help; echo "exit $?")
start sweephelp "echo before; '$korsweep' --help"
finish sweephelp
expect_screen sweephelp "$expected"

# A large pair, whose new index is a FIFO that the test reads slowly: the run waits on it in
# the merge pass, and the screen shows where it is.
awk 'BEGIN { for (d = 1; d <= 230; d++) { printf "Directory /pub/dir%03d\n", d
             for (f = 1; f <= 100; f++) printf "file%05d.zip %6d  01-01-94  File %d of %d\n", f, f * 7, f, d } }' >old.idx
awk 'BEGIN { for (d = 2; d <= 231; d++) { printf "Directory /pub/dir%03d\n", d
             for (f = 2; f <= 101; f++) printf "file%05d.zip %6d  01-01-94  File %d of %d\n", f, f * 7, f, d } }' >new.idx
mkfifo merged.idx
# Opened for reading and writing, so that the run finds a reader however it opens the FIFO.
exec 3<>merged.idx
start large "printf 'a prompt'; '$korven' old.idx new.idx merged.idx"
head=$'\nKORVEN FTP-index analyzer program, version 2.1\n\nPerforming pass 1 (read pass):\nOLD.IDX: done.\nNEW.IDX: done.\nComparing directory lists ... 2 differences encountered.\nPerforming pass 2 (read/write pass):'
# Each 64 KiB taken lets the run go on until the FIFO is full again; the first progress row
# after such a wait reaches the screen at once, as the last one shown was shown longer ago
# than the console's interval between rows. Three different rows must be seen, each alone on
# the row under the pass line; a row the terminal has drawn in part is waited out.
rows=()
new_row() {
  local now row
  now=$(screen large)
  row=${now#"$head"$'\n'}
  [[ $now == "$head" ]] && return 1
  # A row drawn in full, or in part: a beginning of "/PUB/DIR" and three digits.
  [[ $now == "$head"$'\n'* && /PUB/DIR999 == "${row//[0-9]/9}"* ]] ||
    fail "during the merge pass the screen shows"$'\n'"$now"
  [[ $row == /PUB/DIR[0-9][0-9][0-9] && $row != "${rows[*]: -1}" ]] || return 1
  rows+=("$row")
}
for ((chunk = 0; chunk < 3; chunk++)); do
  sleep 0.2
  timeout "$((deadline - SECONDS))" head -c 65536 <&3 >/dev/null ||
    fail "the run wrote no more of its new index: $(screen large)"
  wait_until "the progress rows seen: ${rows[*]}; the screen shows: $(screen large)" new_row
done
cat <&3 >/dev/null &
drain=$!
finish large
kill "$drain"
wait "$drain" 2>/dev/null || true
exec 3<&-
expect_screen large "$head"$'\ndone.\n\nNew index written to file MERGED.IDX\n230 directories in OLD.IDX, 230 directories in NEW.IDX\n(1 new directory, 1 directory not found)\n229 new files, 229 files not found\nexit 0'
grep -qaF $'\r\e[K/PUB/DIR' large.raw || fail "the progress row is not rewritten in place"

# Control characters of names reach the screen as '?'; an escape sequence would be obeyed,
# and leave no text.
cp "$examples/newer.idx" $'new\e[7m.idx'
start names "'$korven' older.idx \"\$(printf 'gone\\033[7m')\"; '$korsweep' \"\$(printf 'new\\033[7m.idx')\" \"\$(printf 'out\\033[7m')\""
finish names
for line in 'open error: input file GONE?[7M: No such file or directory' 'Cleaning new?[7m.idx ...' 'Cleaned file is out?[7m'; do
  screen names | grep -qxF "$line" || fail "names: $(screen names)"
done

# TERM=dumb and TERM unset: the terminal gets plain text, without one escape byte.
for term in dumb unset; do
  setting="TERM=$term"
  [[ $term == unset ]] && setting="-u TERM"
  start "plain$term" "env $setting '$korven' older.idx newer.idx plain.idx; env $setting '$korsweep' plain.idx swept.idx"
  finish "plain$term"
  no_escapes "korven and korsweep with TERM $term" "plain$term.raw"
  expected=$(env $setting "$korven" older.idx newer.idx plain.idx; env $setting "$korsweep" plain.idx swept.idx; echo "exit $?")
  [[ $(tr -d '\r' <"plain$term.raw") == "$expected" ]] ||
    fail "with TERM $term the terminal got:"$'\n'"$(cat -A "plain$term.raw")"
done
echo "terminal screens as expected"
