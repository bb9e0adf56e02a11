#!/usr/bin/env bash
# Builds both programs (Release), generates the inputs and prints a table of medians: KORVEN on a
# maximal index pair against its I/O floor and GNU diff, KORSWEEP on a large marked index against
# cat and GNU sed, and the peak resident memory of each. Commands are run in turns (one of each,
# then the next round), so that load on the machine falls on all of them alike.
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

# Tools: hyperfine and GNU time (for the peak resident memory) from the Debian archive.
missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -ne 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq && $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build=$root/build-bench
micro=OFF
[ "${MICRO:-0}" = 1 ] && micro=ON
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVEN_TESTS=OFF -DKORVEN_BENCH=$micro \
  >/dev/null
cmake --build "$build" -j "$(nproc)" --target korven korsweep >/dev/null
c++ -O2 -std=c++20 -o "$build/generate_indexes" bench/generate_indexes.cc

need=$(( (mib * 4 + 200) * 1024 ))  # KiB: the index, three outputs, the pair
if [ -z "${BENCH_DIR:-}" ] && [ -d /dev/shm ] &&
   [ "$(df -Pk /dev/shm | awk 'NR==2 {print $4}')" -gt "$need" ]; then
  BENCH_DIR=/dev/shm/korven-bench
fi
data=${BENCH_DIR:-$build/data}
mkdir -p "$data"
cd "$data"
trap 'rm -f "$data"/*.out "$data"/out.idx "$data"/out.log' EXIT

gen=$build/generate_indexes
[ -s older.idx ] || "$gen" pair .
[ -s "marked-$mib.idx" ] || "$gen" marked "$mib" "marked-$mib.idx"
[ -s marked-1.idx ] || "$gen" marked 1 marked-1.idx
korven=$build/korven
korsweep=$build/korsweep

declare -A command=(
  [korven]="$korven older.idx newer.idx out.idx out.log >/dev/null"
  [floor]="cat older.idx older.idx newer.idx newer.idx > floor.out"
  [diff]="diff older.idx newer.idx > diff.out; true"
  [korsweep]="$korsweep marked-$mib.idx clean.out >/dev/null"
  [cat]="cat marked-$mib.idx > cat.out"
  [sed]="sed -e '/^\*\* NEW DIRECTORY \*\*/d' -e 's/^\*\*NEW\*\* //' marked-$mib.idx > sed.out"
)
order=(korven floor diff korsweep cat sed)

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

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
verdict() { awk -v r="$1" -v t="$2" -v s="$3" 'BEGIN {print ((s == "<=" ? r <= t : r >= t) ? "met" : "MISSED")}'; }
msf() { awk -v u="$1" 'BEGIN {printf "%.1f ms", u / 1000}'; }

r1=$(ratio "${ms[korven]}" "${ms[floor]}")
r2=$(ratio "${ms[korven]}" "${ms[diff]}")
r3=$(ratio "${ms[korsweep]}" "${ms[cat]}")
r4=$(ratio "${ms[sed]}" "${ms[korsweep]}")
rssmax=$(( rss_korven > rss_big ? rss_korven : rss_big ))
flat=$(( rss_big - rss_small ))

echo
echo "Machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo);" \
     "load average before $load_before, after $load_after; data in $data"
echo "Inputs: pair $(du -m older.idx | cut -f1) MiB + $(du -m newer.idx | cut -f1) MiB," \
     "KORSWEEP index $mib MiB; $runs rounds, medians of wall time"
echo
printf '| %-46s | %10s |\n' "command" "median"
printf '|%s|%s|\n' "------------------------------------------------" "------------"
printf '| %-46s | %10s |\n' "korven older newer out log" "$(msf "${ms[korven]}")" \
  "cat older older newer newer > out (I/O floor)" "$(msf "${ms[floor]}")" \
  "diff older newer" "$(msf "${ms[diff]}")" \
  "korsweep index out ($mib MiB)" "$(msf "${ms[korsweep]}")" \
  "cat index > out" "$(msf "${ms[cat]}")" \
  "sed (strip **NEW**, drop NEW DIRECTORY)" "$(msf "${ms[sed]}")"
echo
printf '| %-34s | %8s | %8s | %-6s |\n' "target" "measured" "goal" "result"
printf '|%s|%s|%s|%s|\n' "------------------------------------" "----------" "----------" "--------"
printf '| %-34s | %7sx | %7sx | %-6s |\n' \
  "KORVEN / I/O floor" "$r1" "<= 1.5" "$(verdict "$r1" 1.5 "<=")" \
  "KORVEN / GNU diff" "$r2" "<= 0.5" "$(verdict "$r2" 0.5 "<=")" \
  "KORSWEEP / cat" "$r3" "<= 1.3" "$(verdict "$r3" 1.3 "<=")" \
  "GNU sed / KORSWEEP" "$r4" ">= 3" "$(verdict "$r4" 3 ">=")"
printf '| %-34s | %4s MiB | %4s MiB | %-6s |\n' \
  "peak RSS, KORVEN" "$(awk -v k="$rss_korven" 'BEGIN {printf "%.1f", k / 1024}')" "8" \
  "$(verdict "$rss_korven" 8192 "<=")" \
  "peak RSS, KORSWEEP $mib MiB" "$(awk -v k="$rss_big" 'BEGIN {printf "%.1f", k / 1024}')" "8" \
  "$(verdict "$rss_big" 8192 "<=")" \
  "peak RSS, KORSWEEP 1 MiB" "$(awk -v k="$rss_small" 'BEGIN {printf "%.1f", k / 1024}')" "8" \
  "$(verdict "$rss_small" 8192 "<=")" \
  "KORSWEEP RSS, $mib MiB minus 1 MiB" "$(awk -v k="$flat" 'BEGIN {printf "%.1f", k / 1024}')" "1" \
  "$(verdict "$flat" 1024 "<=")"
[ "$rssmax" -gt 0 ]

if [ "$micro" = ON ]; then
  echo
  cmake --build "$build" -j "$(nproc)" --target korven_micro korsweep_micro >/dev/null
  "$build/korven_micro" --benchmark_min_time=0.2
  "$build/korsweep_micro" --benchmark_min_time=0.2
fi
