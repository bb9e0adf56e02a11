#!/usr/bin/env bash
# Access ACLs and user.* extended attributes of a replaced file, on the real file system: both
# programs give the new file exactly the old one's ACL (so its mask stays a mask and grants no
# group more than before) and its user.* attributes; a replaced file without an ACL gets none
# from the directory's default ACL; a new file gets what creating it there gives.
#   tests/rights_test.sh KORVEN KORSWEEP
# Exit status 77 (skipped) with the reason when setfacl or setfattr (packages acl, attr) are
# missing or the file system takes no ACLs.
set -euo pipefail
korven=$(realpath "$1")
korsweep=$(realpath "$2")
for tool in setfacl getfacl setfattr getfattr; do
  if ! command -v $tool >/dev/null; then
    echo "rights test: $tool is not installed (packages acl and attr), ACLs are not tried" >&2
    exit 77
  fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/korven-rights.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "rights test: $*" >&2
  exit 1
}

touch probe
if ! setfacl -m u:nobody:r probe 2>/dev/null || ! setfattr -n user.probe -v 1 probe 2>/dev/null; then
  echo "rights test: the file system under ${TMPDIR:-/tmp} takes no ACLs or user attributes" >&2
  exit 77
fi
rm probe

printf 'Directory /pub/a\r\nA.ZIP  1  1994-01-01  Old\r\n' >older.idx
printf 'Directory /pub/a\r\nA.ZIP  1  1994-01-01  Old\r\nB.ZIP  2  1994-02-02  New\r\n' >newer.idx
printf 'Directory /pub/a\r\n**NEW** B.ZIP  2  1994-02-02  New\r\n' >marked.idx

# What a file's rights are: mode, access ACL, default ACL and user attributes.
rights() {
  stat -c '%a' "$1"
  getfacl -cp "$1" 2>/dev/null
  getfattr -d -m '^user\.' "$1" 2>/dev/null | sed 1d
}

# A file whose ACL grants the group read only, under a mask of read and write: its mode shows
# the mask as group bits (0664), which as real group bits would let the group write.
replaced() {
  rm -f "$1"
  printf 'earlier\r\n' >"$1"
  chmod 0644 "$1"
  setfacl -m u:nobody:rw,g::r,m::rw "$1"
  setfattr -n user.note -v 'kept across runs' "$1"
  setfattr -n user.other -v 2 "$1"
}

check_kept() {
  local what=$1 file=$2 before=$3 after
  after=$(rights "$file")
  [[ $after == "$before" ]] || fail "$what: the rights were"$'\n'"$before"$'\n'"and are"$'\n'"$after"
  [[ $(ls -A | grep -c '\.[A-Za-z0-9]\{6\}$' || true) == 0 ]] || fail "$what: a temporary file is left: $(ls -A)"
}

replaced out.idx
before=$(rights out.idx)
[[ $before == *"mask::rw-"* && $before == *"group::r--"* ]] || fail "setfacl did not set the ACL: $before"
"$korsweep" marked.idx out.idx >/dev/null || fail "korsweep into out.idx failed"
check_kept "korsweep's out-file" out.idx "$before"

replaced out.idx
"$korven" older.idx newer.idx out.idx -Lout.log >/dev/null || fail "korven failed"
check_kept "korven's new index" out.idx "$before"
replaced out.log
before=$(rights out.log)
"$korven" older.idx newer.idx out.idx -Lout.log >/dev/null || fail "korven failed"
check_kept "korven's log" out.log "$before"

cp marked.idx in-place.idx
chmod 0644 in-place.idx
setfacl -m u:nobody:rw,g::r,m::rw in-place.idx
setfattr -n user.note -v 'kept across runs' in-place.idx
setfattr -n user.other -v 2 in-place.idx
before=$(rights in-place.idx)
echo y | "$korsweep" in-place.idx >/dev/null || fail "korsweep in place failed"
check_kept "korsweep in place" in-place.idx "$before"
[[ $(cat in-place.idx) == $'Directory /pub/a\r\nB.ZIP  2  1994-02-02  New\r' ]] || fail "in place: $(cat -A in-place.idx)"

# A directory whose default ACL would give nobody everything: a replaced file that had no ACL
# gets none, a file made new gets the default, as creating it there gives.
mkdir shared
setfacl -d -m u:nobody:rwx shared
printf 'earlier\r\n' >shared/plain.idx
setfacl -b shared/plain.idx
chmod 0640 shared/plain.idx
before=$(rights shared/plain.idx)
[[ $before != *nobody* ]] || fail "shared/plain.idx has an ACL before the run: $before"
"$korsweep" marked.idx shared/plain.idx >/dev/null || fail "korsweep into shared/plain.idx failed"
check_kept "a replaced file without an ACL" shared/plain.idx "$before"
"$korven" older.idx newer.idx shared/plain.idx >/dev/null || fail "korven into shared/plain.idx failed"
check_kept "korven's replaced file without an ACL" shared/plain.idx "$before"
"$korsweep" marked.idx shared/new.idx >/dev/null || fail "korsweep into shared/new.idx failed"
touch shared/made.idx
[[ $(getfacl -cp shared/new.idx) == "$(getfacl -cp shared/made.idx)" ]] ||
  fail "a new file's ACL: $(getfacl -cp shared/new.idx)"
echo "rights kept as expected"
