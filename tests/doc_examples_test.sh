#!/usr/bin/env bash
# Runs every command example of the user's guide and the manual pages against the built
# programs, and compares what each prints with what the document shows.
#   tests/doc_examples_test.sh BIN_DIR EXAMPLES_DIR DOCUMENT...
# In READ.ME an example is a line "  $ command", and the lines after it that are indented by
# two blanks (or empty) are its output. In a manual page the same holds between .EX and .EE,
# without the indentation, after the roff escapes are undone. The examples of one document run
# in order, in one shell, in a fresh copy of the examples directory, with the programs first in
# PATH and standard input empty. Tabs in the output are compared as the blanks a terminal
# shows; empty lines at the end of an output are not compared.
set -euo pipefail
bin=$(realpath "$1")
examples=$(realpath "$2")
shift 2

fail=0
for document in "$@"; do
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp -R "$examples/." "$work/"
  mkdir "$work/.doc"
  # Split the document into .doc/N.command and .doc/N.expected.
  awk -v out="$work/.doc" '
    function unroff(s) {
      gsub(/\\-/, "-", s); gsub(/\\\(aq/, "\047", s); gsub(/\\\(dq/, "\"", s)
      gsub(/\\\(ti/, "~", s); gsub(/\\\(ha/, "^", s); gsub(/\\\(ga/, "`", s)
      gsub(/\\&/, "", s); gsub(/\\e/, "\\", s)
      return s
    }
    function command(text) {
      n++
      printf "%s\n", text > (out "/" n ".command")
      printf "" > (out "/" n ".expected")
    }
    function output(text) { if (n) printf "%s\n", text > (out "/" n ".expected") }
    FILENAME ~ /\.[1-9]$/ {
      if ($0 == ".EX") { inside = 1; next }
      if ($0 == ".EE") { inside = 0; next }
      if (!inside) next
      line = unroff($0)
      if (line ~ /^\$ /) command(substr(line, 3)); else output(line)
      next
    }
    {
      if ($0 ~ /^  \$ /) { command(substr($0, 5)); inside = 1; next }
      if (inside && ($0 == "" || $0 ~ /^  /)) { output(substr($0, 3)); next }
      inside = 0
    }
  ' "$document"
  count=$(find "$work/.doc" -name '*.command' | wc -l)
  if ((count == 0)); then
    echo "$document: no examples found" >&2
    fail=1
    continue
  fi
  # One shell runs them all, so that a later example sees the files an earlier one made and
  # "echo $?" the status of the command before it.
  script=$work/.doc/run.sh
  echo 'status=0' >"$script"
  for ((i = 1; i <= count; i++)); do
    echo "(exit \$status); eval \"\$(cat .doc/$i.command)\" >.doc/$i.output 2>&1 </dev/null; status=\$?" >>"$script"
  done
  (cd "$work" && PATH="$bin:$PATH" TERM=dumb LC_ALL=C bash "$script")
  trim() { expand | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
  for ((i = 1; i <= count; i++)); do
    if ! diff -u <(trim <"$work/.doc/$i.expected") <(trim <"$work/.doc/$i.output") \
      >"$work/.doc/$i.diff"; then
      echo "$document: the example \"$(cat "$work/.doc/$i.command")\" prints otherwise:" >&2
      tail -n +3 "$work/.doc/$i.diff" >&2
      fail=1
    fi
  done
  echo "$document: $count examples run"
  rm -rf "$work"
  trap - EXIT
done
exit $fail
