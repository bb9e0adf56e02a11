#!/usr/bin/env bash
# Installs a build into a staging directory (DESTDIR), runs the installed programs on the
# installed examples and the installed completion, then builds the .deb, checks its files and
# has lintian judge it as a Debian user would (lintian is installed with apt-get when missing
# and the test runs as root). Exit status 77 (skipped) when dpkg-deb or lintian is missing.
#   tests/install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

fail() {
  echo "install test: $*" >&2
  exit 1
}

files=(
  usr/bin/korsweep
  usr/bin/korven
  usr/share/bash-completion/completions/korsweep
  usr/share/bash-completion/completions/korven
  usr/share/doc/korven/NEWS
  usr/share/doc/korven/READ.ME
  usr/share/doc/korven/changelog.gz
  usr/share/doc/korven/copyright
  usr/share/doc/korven/examples/area.idx
  usr/share/doc/korven/examples/cdrom.awk
  usr/share/doc/korven/examples/cdrom.txt
  usr/share/doc/korven/examples/changes.log
  usr/share/doc/korven/examples/cleaned.idx
  usr/share/doc/korven/examples/colon.idx
  usr/share/doc/korven/examples/listing-changes.log
  usr/share/doc/korven/examples/listing-cleaned.txt
  usr/share/doc/korven/examples/listing-marked.txt
  usr/share/doc/korven/examples/listing-newer.txt
  usr/share/doc/korven/examples/listing-newer.txt.gz
  usr/share/doc/korven/examples/listing-older.txt
  usr/share/doc/korven/examples/long-changes.log
  usr/share/doc/korven/examples/long-cleaned.idx
  usr/share/doc/korven/examples/long-marked.idx
  usr/share/doc/korven/examples/long-newer.idx
  usr/share/doc/korven/examples/long-older.idx
  usr/share/doc/korven/examples/marked.idx
  usr/share/doc/korven/examples/newer.idx
  usr/share/doc/korven/examples/older.idx
  usr/share/man/man1/korsweep.1.gz
  usr/share/man/man1/korven.1.gz
)

DESTDIR=$stage/root cmake --install "$build" --prefix /usr >/dev/null
installed=$(cd "$stage/root" && find . -type f | sed 's|^\./||' | sort)
[[ $installed == "$(printf '%s\n' "${files[@]}" | sort)" ]] ||
  fail "installed files differ:"$'\n'"$installed"

usr=$stage/root/usr
examples=$usr/share/doc/korven/examples
mkdir "$stage/run"
cd "$stage/run"
cp "$examples/older.idx" "$examples/newer.idx" .
"$usr/bin/korven" older.idx newer.idx new.idx changes.log >/dev/null || fail "korven failed"
cmp -s new.idx "$examples/marked.idx" || fail "korven's new index is not examples/marked.idx"
cmp -s changes.log "$examples/changes.log" || fail "korven's log is not examples/changes.log"
"$usr/bin/korsweep" new.idx clean.idx >/dev/null || fail "korsweep failed"
cmp -s clean.idx "$examples/cleaned.idx" || fail "korsweep's output is not examples/cleaned.idx"

# The installed guide and manual pages, with the installed programs and examples.
for page in korven.1 korsweep.1; do
  gzip -dc "$usr/share/man/man1/$page.gz" >"$stage/$page" || fail "$page.gz is no gzip file"
  cmp -s "$stage/$page" "$here/../doc/$page" || fail "$page.gz does not hold doc/$page"
done
bash "$here/doc_examples_test.sh" "$usr/bin" "$examples" "$usr/share/doc/korven/READ.ME" \
  "$stage/korven.1" "$stage/korsweep.1" >/dev/null ||
  fail "the installed guide's examples differ"

# The completion offers both programs' options, and file names.
completions=$(bash -c '
  source "$1/share/bash-completion/completions/korven"
  for words in "korven -" "korven --no" "korven --l" "korven ol" "korven @ne" "korsweep -" "korsweep ne"; do
    read -ra COMP_WORDS <<<"$words"
    COMP_CWORD=1
    "_${COMP_WORDS[0]}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " "
  done' - "$usr" 2>/dev/null)
expected='--help --ls --no-limits --version -? -A -B -C -D -F -L -N -S -T
--no-limits
--ls
older.idx
@new.idx @newer.idx
--help --version -? -C
new.idx newer.idx'
[[ $completions == "$expected" ]] || fail "completions differ:"$'\n'"$completions"

if command -v readelf >/dev/null; then
  needed=$(readelf -d "$usr/bin/korsweep" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [[ $needed != *libarchive* && $needed != *libz.* ]] || fail "korsweep links: $needed"
  # libarchive is loaded when an input needs it, not at every start.
  needed=$(readelf -d "$usr/bin/korven" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [[ $needed != *libarchive* && $needed == *libz.* ]] || fail "korven links: $needed"
fi

if ! command -v dpkg-deb >/dev/null; then
  echo "install test: no dpkg-deb, the .deb is not built" >&2
  exit 77
fi
report=$(cpack -G DEB --config "$build/CPackConfig.cmake" -B "$stage/package" 2>&1) ||
  fail "cpack -G DEB failed:"$'\n'"$report"
deb=$(ls "$stage"/package/*.deb)
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort)
[[ $listed == "$(printf '%s\n' "${files[@]}" | sort)" ]] || fail "the .deb holds:"$'\n'"$listed"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libc6* && $depends == *libstdc++6* ]] || fail "the .deb depends on: $depends"
# The comparer reads compressed indexes through zlib and libarchive; the cleaner uses neither.
[[ $depends == *zlib1g* && $depends == *libarchive13* ]] || fail "the .deb depends on: $depends"
[[ -n $(dpkg-deb -f "$deb" Description) ]] || fail "the .deb has no description"
maintainer=$(sed -n 's/^set(CPACK_PACKAGE_CONTACT "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ $(dpkg-deb -f "$deb" Maintainer) == "$maintainer" && -n $maintainer ]] ||
  fail "the .deb's maintainer is $(dpkg-deb -f "$deb" Maintainer), not KORVEN_MAINTAINER's $maintainer"

if ! command -v lintian >/dev/null && [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
  echo "install test: installing lintian with apt-get, to check the .deb" >&2
  { apt-get update -qq && apt-get install -y -qq lintian; } >/dev/null 2>&1 || true
fi
if ! command -v lintian >/dev/null; then
  echo "install test: lintian is not installed (package lintian), the .deb is not checked" >&2
  exit 77
fi
# Every error and warning counts, but for those about the maintainer's address: its default is
# a placeholder, which whoever builds the package replaces (-DKORVEN_MAINTAINER=...).
said=$(lintian --no-cfg --fail-on none "$deb" 2>"$stage/lintian.err") ||
  fail "lintian could not check the .deb:"$'\n'"$(cat "$stage/lintian.err")"
tags=$(grep -E '^[EW]: ' <<<"$said" |
  grep -vE '^[EW]: [^ ]+ (bogus-mail-host|bogus-mail-host-in-debian-changelog|mail-address-[a-z-]+|maintainer-address-[a-z-]+) ' || true)
[[ -z $tags ]] || fail "lintian says:"$'\n'"$tags"
echo "installed, run, packaged and judged by lintian"
