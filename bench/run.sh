#!/usr/bin/env bash
# Builds both programs (Release), generates the inputs and prints a table of medians: KORVEN on a
# maximal index pair against its I/O floor and GNU diff, KORVEN --no-limits on 10,000 directories
# of 100 lines and on one directory of 100,000 lines, KORSWEEP on a large marked index against
# the read-and-write floor (dd), cat and GNU sed, the peak resident memory of each, and KORVEN's
# instructions per line read. Then the spread: each kind of text of the generator (descriptions
# that name directories and areas in words, plain ones, lone colons and continuation lines, long
# lines; marks on most lines or none, CR LF or LF, many or few files matched) under each header
# format (keyword, colon form, area, a format file), as a maximal pair and as a --no-limits pair,
# each with KORVEN's instructions per line read and its ratio to its cat floor, and the worst.
# And, once KORVEN has them, --ls on a pair of ls -lR listings of about 250 MiB each and on the
# same pair gzip-compressed, against their floors, with their peak memory. Commands are run in
# turns (one of each, then the next round), so that load on the machine falls on all of them
# alike.
#
#   bench/run.sh [MIB]        MIB: size of the KORSWEEP index in MiB (default 1024)
#   RUNS=n                    rounds (default 11)
#   LS_RUNS=n                 rounds of the listing rows, a second or more each (default 5)
#   BENCH_DIR=dir             where the inputs and outputs go (default: a directory on /dev/shm
#                             when it has room, so that the figures are not disk write-back)
#   MICRO=1                   also run the Google Benchmark micro-benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mib=${1:-1024}
runs=${RUNS:-11}

# Tools from the Debian archive: GNU time (for the peak resident memory) and, where
# the machine has no instruction counter for perf, valgrind (callgrind counts them instead).
perfWorks() {
  command -v perf >/dev/null &&
    perf stat -x, -e instructions:u true 2>&1 >/dev/null | grep -q '^[0-9]'
}
missing=()
[ -x /usr/bin/time ] || missing+=(time)
if ! perfWorks && ! command -v valgrind >/dev/null; then
  echo "bench: no instruction counter for perf here; installing valgrind for callgrind" >&2
  missing+=(valgrind)
fi
if [ ${#missing[@]} -ne 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq && $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build=$root/build-bench
micro=OFF
[ "${MICRO:-0}" = 1 ] && micro=ON
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKORVEN_BENCH=$micro \
  >/dev/null
cmake --build "$build" -j "$(nproc)" --target korven korsweep >/dev/null
c++ -O2 -std=c++20 -o "$build/generate_indexes" bench/generate_indexes.cc

# KiB: the index and its four copies, the pairs and their copies; the listings, compressed and
# not, and their copies
need=$(( (mib * 5 + 1000 + 4500) * 1024 ))
if [ -z "${BENCH_DIR:-}" ] && [ -d /dev/shm ] &&
   [ "$(df -Pk /dev/shm | awk 'NR==2 {print $4}')" -gt "$need" ]; then
  BENCH_DIR=/dev/shm/korven-bench
fi
data=${BENCH_DIR:-$build/data}
mkdir -p "$data"/wide "$data"/deep "$data"/variety "$data"/listing
cd "$data"
trap 'rm -f "$data"/*.out "$data"/out.idx "$data"/out.log "$data"/*/*.out "$data"/variety/*/*.out' \
  EXIT

gen=$build/generate_indexes
[ -s older.idx ] || "$gen" pair .
[ -s wide/older.idx ] || "$gen" pair wide 10000 98  # 98 files and 2 continuation lines
[ -s deep/older.idx ] || "$gen" pair deep 1 100000
[ -s "marked-$mib.idx" ] || "$gen" marked "$mib" "marked-$mib.idx"
[ -s marked-1.idx ] || "$gen" marked 1 marked-1.idx
korven=$build/korven
korsweep=$build/korsweep
noLimits=0
[[ $("$korven" --help || true) == *--no-limits* ]] && noLimits=1
listings=0
[[ $("$korven" --help || true) == *--ls* ]] && listings=1

# The spread: every kind of text under every header format, the maximal shape (at most 230
# directories of at most 490 lines) and, with --no-limits, 2,000 directories of 100 lines.
profiles=(words plain colons long)
formats=(keyword colon area pattern)
varieties=()
for profile in "${profiles[@]}"; do
  for format in "${formats[@]}"; do
    varieties+=("$profile-$format")
    [ $noLimits = 1 ] && varieties+=("$profile-$format-wide")
  done
done
for variety in "${varieties[@]}"; do
  dir=variety/$variety
  mkdir -p "$dir"
  if [ ! -s "$dir/older.idx" ]; then
    read -r profile format wide <<<"${variety//-/ }"
    if [ -n "$wide" ]; then
      "$gen" variety "$dir" "$profile" "$format" 2000 100 &
    else
      "$gen" variety "$dir" "$profile" "$format" &
    fi
  fi
done
wait
# KORVEN's arguments for one input of the spread, and the files its floor copies.
varietyArguments() {
  local dir=variety/$1 options=""
  [[ $1 == *-wide ]] && options="--no-limits "
  [ -f "$dir/format.fmt" ] && options+="@$dir/format.fmt "
  echo "$options$dir/older.idx $dir/newer.idx $dir/idx.out $dir/log.out"
}
varietyFloor() {
  local dir=variety/$1
  echo "cat $dir/older.idx $dir/older.idx $dir/newer.idx $dir/newer.idx > $dir/floor.out"
}

# The listings, once KORVEN reads them: 200,000 directories, 2.5 million entries.
gzipped=0
if [ $listings = 1 ]; then
  [ -s listing/older.lst ] || "$gen" listing listing 200000 2500000
  # Whether KORVEN reads a gzip-compressed index as its text: the same new index as from the text.
  printf 'Directory /a\nFOO.ZIP 1\n' > listing/probe.out
  gzip -c listing/probe.out > listing/probe.gz.out
  if "$korven" listing/probe.gz.out listing/probe.out listing/a.out listing/b.out >/dev/null \
       2>&1 &&
     "$korven" listing/probe.out listing/probe.out listing/c.out listing/d.out >/dev/null 2>&1 &&
     cmp -s listing/a.out listing/c.out; then
    gzipped=1
    for side in older newer; do
      [ -s listing/$side.lst.gz ] || gzip -c listing/$side.lst > listing/$side.lst.gz &
    done
    wait
  fi
fi

declare -A command=(
  [korven]="$korven older.idx newer.idx out.idx out.log >/dev/null"
  [floor]="cat older.idx older.idx newer.idx newer.idx > floor.out"
  [diff]="diff older.idx newer.idx > diff.out; true"
  [wide]="$korven --no-limits wide/older.idx wide/newer.idx wide/idx.out wide/log.out >/dev/null"
  [widefloor]="cat wide/older.idx wide/older.idx wide/newer.idx wide/newer.idx > wide/floor.out"
  [deep]="$korven --no-limits deep/older.idx deep/newer.idx deep/idx.out deep/log.out >/dev/null"
  [korsweep]="$korsweep marked-$mib.idx clean.out >/dev/null"
  [dd]="dd if=marked-$mib.idx of=dd.out bs=64K status=none"
  [cat]="cat marked-$mib.idx > cat.out"
  [sed]="sed -e '/^\*\* NEW DIRECTORY \*\*/d' -e 's/^\*\*NEW\*\* //' marked-$mib.idx > sed.out"
)
# What each command writes, removed before it is timed (see timeOne).
declare -A outputs=(
  [korven]="out.idx out.log" [floor]=floor.out [diff]=diff.out
  [wide]="wide/idx.out wide/log.out" [widefloor]=wide/floor.out
  [deep]="deep/idx.out deep/log.out"
  [korsweep]=clean.out [dd]=dd.out [cat]=cat.out [sed]=sed.out
)
order=(korven floor diff)
[ $noLimits = 1 ] && order+=(wide widefloor deep)
order+=(korsweep dd cat sed)
for variety in "${varieties[@]}"; do
  command[$variety]="$korven $(varietyArguments "$variety") >/dev/null"
  command[$variety/floor]=$(varietyFloor "$variety")
  outputs[$variety]="variety/$variety/idx.out variety/$variety/log.out"
  outputs[$variety/floor]=variety/$variety/floor.out
  order+=("$variety" "$variety/floor")
done
lsOrder=()
if [ $listings = 1 ]; then
  command[ls]="$korven --ls listing/older.lst listing/newer.lst listing/idx.out listing/log.out"
  command[ls]+=" >/dev/null"
  command[lsfloor]="cat listing/older.lst listing/older.lst listing/newer.lst listing/newer.lst"
  command[lsfloor]+=" > listing/floor.out"
  outputs[ls]="listing/idx.out listing/log.out"
  outputs[lsfloor]=listing/floor.out
  lsOrder+=(ls lsfloor)
  if [ $gzipped = 1 ]; then
    command[lsgz]="$korven --ls listing/older.lst.gz listing/newer.lst.gz listing/idx.out"
    command[lsgz]+=" listing/log.out >/dev/null"
    command[lsgzfloor]="gzip -dc listing/older.lst.gz > listing/a.out;"
    command[lsgzfloor]+=" gzip -dc listing/newer.lst.gz > listing/b.out;"
    command[lsgzfloor]+=" cat listing/a.out listing/a.out listing/b.out listing/b.out"
    command[lsgzfloor]+=" > listing/floor.out"
    outputs[lsgz]=${outputs[ls]}
    outputs[lsgzfloor]="listing/a.out listing/b.out listing/floor.out"
    lsOrder+=(lsgz lsgzfloor)
  fi
fi

# Wall time of one run of the named command in microseconds; a shell starts every command alike.
# Its last outputs go first, untimed: a command that truncates its output reuses the memory it
# frees at once, while one that writes a new file and renames it over the old needs as much again,
# and on a virtual machine that hands free memory back to its host, memory long free costs a
# fault on the host at first touch (KORSWEEP measured 3 to 6 s against dd's 1 s so). Removed
# first, every command writes into memory just freed, and none pays for freeing its last output.
timeOne() {
  local start end
  # shellcheck disable=SC2086 # the names are words without blanks
  rm -f ${outputs[$1]}
  start=${EPOCHREALTIME/./}
  bash -c "${command[$1]}"
  end=${EPOCHREALTIME/./}
  echo $((end - start))
}

declare -A samples
# Warm the page cache, and make sure that every command runs.
for name in "${order[@]}" "${lsOrder[@]}"; do
  bash -c "${command[$name]}" || echo "bench: $name failed: ${command[$name]}" >&2
done
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((round = 0; round < runs; round++)); do
  for name in "${order[@]}"; do samples[$name]+="$(timeOne "$name") "; done
done
for ((round = 0; round < ${LS_RUNS:-5}; round++)); do
  for name in "${lsOrder[@]}"; do samples[$name]+="$(timeOne "$name") "; done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
declare -A ms
for name in "${order[@]}" "${lsOrder[@]}"; do ms[$name]=$(median "${samples[$name]}"); done

rss() { /usr/bin/time -f %M bash -c "exec $1" 2>&1 >/dev/null | tail -1; }
rss_korven=$(rss "$korven older.idx newer.idx out.idx out.log")
rss_big=$(rss "$korsweep marked-$mib.idx clean.out")
rss_small=$(rss "$korsweep marked-1.idx clean.out")
if [ $noLimits = 1 ]; then
  rss_wide=$(rss "$korven --no-limits wide/older.idx wide/newer.idx wide/idx.out wide/log.out")
  rss_deep=$(rss "$korven --no-limits deep/older.idx deep/newer.idx deep/idx.out deep/log.out")
fi
if [ $listings = 1 ]; then
  rss_ls=$(rss "$korven --ls listing/older.lst listing/newer.lst listing/idx.out listing/log.out")
  if [ $gzipped = 1 ]; then
    rss_lsgz=$(rss "$korven --ls listing/older.lst.gz listing/newer.lst.gz listing/idx.out \
      listing/log.out")
  fi
fi

# Instructions of one KORVEN run on the maximal pair, per line read: it reads each index twice,
# once in the read pass and once in the merge pass.
instructions() {
  if perfWorks; then
    perf stat -x, -e instructions:u "$@" 2>&1 >/dev/null | awk -F, '/instructions/ {print $1}'
  else
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      awk '/Collected :/ {print $NF}'
  fi
}
counter=callgrind
perfWorks && counter="perf stat"
count_korven=$(instructions "$korven" older.idx newer.idx out.idx out.log)
line_reads=$(( 2 * $(cat older.idx newer.idx | wc -l) ))
per_line=$(awk -v i="$count_korven" -v l="$line_reads" 'BEGIN {printf "%.0f", i / l}')
# The same for every input of the spread, a few at a time: counts do not depend on the load.
declare -A variety_reads variety_per_line
for variety in "${varieties[@]}"; do
  # shellcheck disable=SC2046 # the arguments are words without blanks
  instructions "$korven" $(varietyArguments "$variety") >"variety/$variety/count.out" &
  while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n; done
done
wait
for variety in "${varieties[@]}"; do
  dir=variety/$variety
  variety_reads[$variety]=$(( 2 * $(cat "$dir/older.idx" "$dir/newer.idx" | wc -l) ))
  variety_per_line[$variety]=$(awk -v i="$(cat "$dir/count.out")" \
    -v l="${variety_reads[$variety]}" 'BEGIN {printf "%.0f", i / l}')
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
verdict() { awk -v r="$1" -v t="$2" -v s="$3" 'BEGIN {print ((s == "<=" ? r <= t : r >= t) ? "met" : "MISSED")}'; }
msf() { awk -v u="$1" 'BEGIN {printf "%.1f ms", u / 1000}'; }
mibf() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
na="n/a (needs --no-limits)"

r1=$(ratio "${ms[korven]}" "${ms[floor]}")
r2=$(ratio "${ms[korven]}" "${ms[diff]}")
r3=$(ratio "${ms[korsweep]}" "${ms[cat]}")
r4=$(ratio "${ms[sed]}" "${ms[korsweep]}")
r5=$(ratio "${ms[korsweep]}" "${ms[dd]}")
flat=$(( rss_big - rss_small ))
mb() { awk -v b="$(du -b "$1" | cut -f1)" 'BEGIN {printf "%.0f", b / 1048576}'; }

echo
echo "Machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo);" \
     "load average before $load_before, after $load_after; data in $data; $(date -u '+%F %H:%M UTC')"
echo "Inputs: pair $(mb older.idx) MiB + $(mb newer.idx) MiB;" \
     "--no-limits pairs of 10,000 directories of 100 lines ($(mb wide/older.idx) MiB each) and" \
     "of one directory of 100,000 lines ($(mb deep/older.idx) MiB each);" \
     "KORSWEEP index $mib MiB; $runs rounds, medians of wall time"
echo "Spread: ${#profiles[@]} kinds of text under ${#formats[@]} header formats, maximal pairs" \
     "(about $(mb variety/words-keyword/older.idx) MiB each) and --no-limits pairs of 2,000" \
     "directories of 100 lines"
if [ $listings = 1 ]; then
  echo "Listings: ls -lR of 200,000 directories, 2.5 million entries," \
       "$(mb listing/older.lst) MiB + $(mb listing/newer.lst) MiB; ${LS_RUNS:-5} rounds"
fi
echo
row() { printf '| %-58s | %10s |\n' "$1" "$2"; }
row "command" "median"
printf '|%s|%s|\n' "------------------------------------------------------------" "------------"
row "korven older newer out log" "$(msf "${ms[korven]}")"
row "cat older older newer newer > out (I/O floor)" "$(msf "${ms[floor]}")"
row "diff older newer" "$(msf "${ms[diff]}")"
if [ $noLimits = 1 ]; then
  row "korven --no-limits, 10,000 directories of 100 lines" "$(msf "${ms[wide]}")"
  row "cat older older newer newer > out, 10,000 directories" "$(msf "${ms[widefloor]}")"
  row "korven --no-limits, one directory of 100,000 lines" "$(msf "${ms[deep]}")"
else
  row "korven --no-limits, 10,000 directories of 100 lines" "n/a"
  row "korven --no-limits, one directory of 100,000 lines" "n/a"
fi
row "korsweep index out ($mib MiB)" "$(msf "${ms[korsweep]}")"
row "dd if=index of=out bs=64K (read-and-write floor)" "$(msf "${ms[dd]}")"
row "cat index > out" "$(msf "${ms[cat]}")"
row "sed (strip **NEW**, drop NEW DIRECTORY)" "$(msf "${ms[sed]}")"
if [ $listings = 1 ]; then
  row "korven --ls, listings of 200,000 directories" "$(msf "${ms[ls]}")"
  row "cat older older newer newer > out, listings" "$(msf "${ms[lsfloor]}")"
  if [ $gzipped = 1 ]; then
    row "korven --ls, the listings gzip-compressed" "$(msf "${ms[lsgz]}")"
    row "gzip -dc each; cat a a b b > out (its floor)" "$(msf "${ms[lsgzfloor]}")"
  else
    row "korven --ls, the listings gzip-compressed" "n/a (KORVEN reads no gzip yet)"
  fi
else
  row "korven --ls, listings of 200,000 directories" "n/a (KORVEN has no --ls yet)"
fi
echo

# The spread, one row an input, and the worst of each figure.
worst_per_line=0
worst_per_line_at=""
worst_ratio=0
worst_ratio_at=""
vrow() { printf '| %-22s | %10s | %10s | %10s | %10s | %7s |\n' "$@"; }
vrow "input" "line reads" "instr/line" "korven" "cat floor" "ratio"
printf '|%s|%s|%s|%s|%s|%s|\n' "------------------------" "------------" "------------" \
  "------------" "------------" "---------"
for variety in "${varieties[@]}"; do
  r=$(ratio "${ms[$variety]}" "${ms[$variety/floor]}")
  p=${variety_per_line[$variety]}
  vrow "$variety" "${variety_reads[$variety]}" "$p" "$(msf "${ms[$variety]}")" \
    "$(msf "${ms[$variety/floor]}")" "${r}x"
  if [ "$p" -gt "$worst_per_line" ]; then worst_per_line=$p worst_per_line_at=$variety; fi
  if awk -v a="$r" -v b="$worst_ratio" 'BEGIN {exit !(a > b)}'; then
    worst_ratio=$r worst_ratio_at=$variety
  fi
done
echo
target() { printf '| %-40s | %12s | %10s | %-6s |\n' "$@"; }
target "target" "measured" "goal" "result"
printf '|%s|%s|%s|%s|\n' "------------------------------------------" "--------------" \
  "------------" "--------"
target "KORVEN / I/O floor" "${r1}x" "<= 1.5x" "$(verdict "$r1" 1.5 "<=")"
target "KORVEN instructions per line read" "$per_line" "<= 400" "$(verdict "$per_line" 400 "<=")"
target "KORVEN / GNU diff" "${r2}x" "<= 0.5x" "$(verdict "$r2" 0.5 "<=")"
if [ $noLimits = 1 ]; then
  r6=$(ratio "${ms[wide]}" "${ms[widefloor]}")
  target "KORVEN --no-limits 10,000 dirs / floor" "${r6}x" "<= 1.5x" "$(verdict "$r6" 1.5 "<=")"
  target "peak RSS, KORVEN --no-limits 10,000 dirs" "$(mibf "$rss_wide") MiB" "32 MiB" \
    "$(verdict "$rss_wide" 32768 "<=")"
  deep_s=$(awk -v u="${ms[deep]}" 'BEGIN {printf "%.2f", u / 1e6}')
  target "KORVEN --no-limits 100,000 lines, time" "$deep_s s" "< 1 s" "$(verdict "$deep_s" 1 "<=")"
  target "peak RSS, KORVEN --no-limits 100,000" "$(mibf "$rss_deep") MiB" "32 MiB" \
    "$(verdict "$rss_deep" 32768 "<=")"
else
  printf '| %-40s | %-34s |\n' "KORVEN --no-limits 10,000 dirs / floor" "$na" \
    "peak RSS, KORVEN --no-limits 10,000 dirs" "$na" \
    "KORVEN --no-limits 100,000 lines, time" "$na" \
    "peak RSS, KORVEN --no-limits 100,000" "$na"
fi
target "KORSWEEP / read-and-write floor (dd)" "${r5}x" "<= 1.25x" "$(verdict "$r5" 1.25 "<=")"
target "KORSWEEP / cat" "${r3}x" "<= 1.3x" "$(verdict "$r3" 1.3 "<=")"
target "GNU sed / KORSWEEP" "${r4}x" ">= 3x" "$(verdict "$r4" 3 ">=")"
target "peak RSS, KORVEN" "$(mibf "$rss_korven") MiB" "8 MiB" "$(verdict "$rss_korven" 8192 "<=")"
target "peak RSS, KORSWEEP $mib MiB" "$(mibf "$rss_big") MiB" "8 MiB" "$(verdict "$rss_big" 8192 "<=")"
target "peak RSS, KORSWEEP 1 MiB" "$(mibf "$rss_small") MiB" "8 MiB" \
  "$(verdict "$rss_small" 8192 "<=")"
target "KORSWEEP RSS, $mib MiB minus 1 MiB" "$(mibf "$flat") MiB" "1 MiB" \
  "$(verdict "$flat" 1024 "<=")"
target "instructions per line, worst of spread" "$worst_per_line" "<= 400" \
  "$(verdict "$worst_per_line" 400 "<=")"
target "KORVEN / floor, worst of spread" "${worst_ratio}x" "<= 1.5x" \
  "$(verdict "$worst_ratio" 1.5 "<=")"
if [ $listings = 1 ]; then
  r7=$(ratio "${ms[ls]}" "${ms[lsfloor]}")
  target "KORVEN --ls / floor" "${r7}x" "<= 1.5x" "$(verdict "$r7" 1.5 "<=")"
  target "peak RSS, KORVEN --ls" "$(mibf "$rss_ls") MiB" "64 MiB" \
    "$(verdict "$rss_ls" 65536 "<=")"
  if [ $gzipped = 1 ]; then
    r8=$(ratio "${ms[lsgz]}" "${ms[lsgzfloor]}")
    target "KORVEN --ls gzip / its floor" "${r8}x" "<= 1.25x" "$(verdict "$r8" 1.25 "<=")"
    target "peak RSS, KORVEN --ls gzip" "$(mibf "$rss_lsgz") MiB" "64 MiB" \
      "$(verdict "$rss_lsgz" 65536 "<=")"
  else
    printf '| %-40s | %-34s |\n' "KORVEN --ls gzip / its floor" "n/a (KORVEN reads no gzip yet)"
  fi
else
  printf '| %-40s | %-34s |\n' "KORVEN --ls / floor" "n/a (KORVEN has no --ls yet)" \
    "KORVEN --ls gzip / its floor" "n/a (KORVEN has no --ls yet)"
fi
echo
echo "Worst of the spread: $worst_per_line instructions per line read ($worst_per_line_at)," \
     "${worst_ratio}x its cat floor ($worst_ratio_at)"
echo "KORVEN on the maximal pair: $count_korven instructions ($counter) for $line_reads line reads" \
     "(each index is read twice)"

if [ "$micro" = ON ]; then
  echo
  cmake --build "$build" -j "$(nproc)" --target korven_micro korsweep_micro >/dev/null
  "$build/korven_micro" --benchmark_min_time=0.2
  "$build/korsweep_micro" --benchmark_min_time=0.2
fi
