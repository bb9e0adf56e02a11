#!/usr/bin/env bash
# Builds both programs (Release), generates the inputs and prints a table of medians: KORVEN on a
# maximal index pair against its I/O floor and GNU diff, KORVEN --no-limits on 10,000 directories
# of 100 lines and on one directory of 100,000 lines, KORSWEEP on a large marked index against
# the read-and-write floor (dd), cat and GNU sed, the peak resident memory of each, and KORVEN's
# instructions per line read. Commands are run in turns (one of each, then the next round), so
# that load on the machine falls on all of them alike.
#
#   bench/run.sh [MIB]        MIB: size of the KORSWEEP index in MiB (default 1024)
#   RUNS=n                    rounds (default 11)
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

# KiB: the index and its four copies, the pairs and their copies
need=$(( (mib * 5 + 1000) * 1024 ))
if [ -z "${BENCH_DIR:-}" ] && [ -d /dev/shm ] &&
   [ "$(df -Pk /dev/shm | awk 'NR==2 {print $4}')" -gt "$need" ]; then
  BENCH_DIR=/dev/shm/korven-bench
fi
data=${BENCH_DIR:-$build/data}
mkdir -p "$data"/wide "$data"/deep
cd "$data"
trap 'rm -f "$data"/*.out "$data"/out.idx "$data"/out.log "$data"/*/*.out' EXIT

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
order=(korven floor diff)
[ $noLimits = 1 ] && order+=(wide widefloor deep)
order+=(korsweep dd cat sed)

# Wall time of one run in microseconds; a shell starts every command alike.
timeOne() {
  local start end
  start=${EPOCHREALTIME/./}
  bash -c "$1"
  end=${EPOCHREALTIME/./}
  echo $((end - start))
}

declare -A samples
for name in "${order[@]}"; do bash -c "${command[$name]}"; done  # warm the page cache
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((round = 0; round < runs; round++)); do
  for name in "${order[@]}"; do samples[$name]+="$(timeOne "${command[$name]}") "; done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
declare -A ms
for name in "${order[@]}"; do ms[$name]=$(median "${samples[$name]}"); done

rss() { /usr/bin/time -f %M bash -c "exec $1" 2>&1 >/dev/null | tail -1; }
rss_korven=$(rss "$korven older.idx newer.idx out.idx out.log")
rss_big=$(rss "$korsweep marked-$mib.idx clean.out")
rss_small=$(rss "$korsweep marked-1.idx clean.out")
if [ $noLimits = 1 ]; then
  rss_wide=$(rss "$korven --no-limits wide/older.idx wide/newer.idx wide/idx.out wide/log.out")
  rss_deep=$(rss "$korven --no-limits deep/older.idx deep/newer.idx deep/idx.out deep/log.out")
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
echo
echo "KORVEN on the maximal pair: $count_korven instructions ($counter) for $line_reads line reads" \
     "(each index is read twice)"

if [ "$micro" = ON ]; then
  echo
  cmake --build "$build" -j "$(nproc)" --target korven_micro korsweep_micro >/dev/null
  "$build/korven_micro" --benchmark_min_time=0.2
  "$build/korsweep_micro" --benchmark_min_time=0.2
fi
