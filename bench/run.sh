#!/usr/bin/env bash
# run.sh - pewrol's benchmark: conversion time against cat and against the
# I/O floor of writing a file and renaming it, instructions per input byte,
# and peak memory from 600 households to a directory of very large cards.
#
# Usage:  bash bench/run.sh          (from any directory)
#         REPS=15 bash bench/run.sh  (pairs of runs of each comparison, default 9)
#
# Builds the optimised program (cmake --workflow --preset default), the
# directory generator and the measuring tool, writes generated directories in
# build/bench/ (600 to 65,535 ordinary households, and 40,000 households of
# 120 children each), reads each once to warm the page cache, then reports:
#   - pewrol on 65,535 households against three other commands on the same
#     file: `cat FILE > /dev/null`, and the I/O floor of a program that only
#     copies it, `cat FILE > NEW && mv NEW OLD`, without and with `sync NEW`
#     (the fsync a safe replacement does) before the rename; each with the
#     card file on the disk (build/bench) and on tmpfs (/dev/shm). The two
#     commands of a comparison run in turn, A B A B ..., so the machine's
#     drift and noise fall on both alike; the ratio is taken pair by pair and
#     its median, least and greatest are shown;
#   - each export (--format csv, people-csv, vcard, json) against the card
#     file run of the same directory, in the same alternating pairs;
#   - the printed outputs' writers (bench/print: labels on the 5160 sheet, the
#     directory on US Letter) for 65,535 households made in memory, against the
#     card file run of the directory file of as many; "none" only makes the
#     households, the part of the time that is not the writers';
#   - instructions per input byte, counted by valgrind's callgrind (when
#     valgrind is installed): the figure that does not depend on the machine;
#   - the peak memory on input without line ends: a file of one 512 MiB
#     line, and /dev/zero read for 3 seconds until interrupted;
#   - how the time (card file on tmpfs) and the peak memory grow from 600 to
#     65,535 households, and the peak memory of the large-card directory.
# Every timed conversion replaces the card file the run before left, as a
# user running the program again would.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

reps=${REPS:-9}
big_n=65535
sizes=(600 2000 8000 32000 "$big_n")
large_n=40000
large_kids=120
dir=build/bench
mkdir -p "$dir"
log=$dir/build.log
shm=        # a folder on tmpfs for card files, when there is one
shm_label=disk
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  shm=$(mktemp -d /dev/shm/pewrol-bench.XXXXXX)
  shm_label=tmpfs
fi
cleanup() {
  if [ -n "$shm" ]; then rm -rf -- "$shm"; fi
  rm -f -- "$dir"/*.crd "$dir"/*.crd.new "$dir"/export.* "$dir"/labels.pdf "$dir"/directory.pdf
}
trap cleanup EXIT

# Runs a command quietly into the log; shows the log when it fails.
quiet() {
  if ! "$@" >>"$log" 2>&1; then
    echo "run.sh: failed: $*" >&2
    cat "$log" >&2
    exit 1
  fi
}

: >"$log"
echo "Building the program and the benchmark tools..."
quiet cmake --workflow --preset default
# The tools are built with the compiler CMake chose for the program.
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/default/CMakeCache.txt)
cxx=${cxx:-${CXX:-c++}}
quiet "$cxx" -std=c++20 -O2 bench/gendir.cpp -o "$dir/gendir"
quiet "$cxx" -std=c++20 -O2 bench/measure.cpp -o "$dir/measure"
quiet "$cxx" -std=c++20 -O2 -Isrc bench/print.cpp src/print/*.cpp src/platform/utf8.cpp -o "$dir/print"

echo "Writing the directory files..."
for n in "${sizes[@]}"; do quiet "$dir/gendir" "$n" "$dir/dir-$n.txt"; done
large=$dir/dir-large.txt
quiet "$dir/gendir" "$large_n" "$large" 66 "$large_kids"
big=$dir/dir-$big_n.txt
for _ in 1 2 3; do cat "$dir"/dir-*.txt >/dev/null; done

# One timed run: prints "seconds peak_KiB".
once() { "$dir/measure" 1 "$@" | awk '{ print $1, $4 }'; }

# Lines "A_seconds A_KiB B_seconds B_KiB" of paired runs to
# "ratio_median ratio_least ratio_most A_median B_median".
ratios() {
  awk '
    function median(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { r[NR] = $1 / $3; a[NR] = $1; b[NR] = $3 }
    END { m = median(r, NR); printf "%.3f %.3f %.3f %.6f %.6f\n", m, r[1], r[NR], median(a, NR), median(b, NR) }'
}

# Paired, alternating runs of A, pewrol writing the card file OUT, and of B,
# the command that follows.
pair() {
  local out=$1 i
  shift
  quiet build/default/pewrol "$big" "$out"  # a card file to replace, as on every timed run
  for ((i = 0; i < reps; i++)); do
    echo "$(once build/default/pewrol "$big" "$out") $(once "$@")"
  done | ratios
}

# Paired, alternating runs of A, the command that follows CRD, and of B,
# pewrol writing the card file CRD from the same directory: an export into a
# file of its own, or the print writers' benchmark making WHAT (none, labels
# or directory) for as many households as the big directory has.
pair_card() {
  local crd=$1 i
  shift
  quiet "$@"
  quiet build/default/pewrol "$big" "$crd"
  for ((i = 0; i < reps; i++)); do
    echo "$(once "$@") $(once build/default/pewrol "$big" "$crd")"
  done | ratios
}

# Rows "LABEL|ratios" of runs against the card file run, under HEADING, with
# A's column called NAME.
against_card_file() {
  local heading=$1 first=$2 name=$3 r label vals m lo hi a b
  shift 3
  echo "  $heading"
  printf '  %-42s %8s %15s %10s %10s\n' "$first" "ratio" "(least-most)" "$name" "card file"
  for r in "$@"; do
    IFS='|' read -r label vals <<<"$r"
    read -r m lo hi a b <<<"$vals"
    printf '  %-42s %7.2fx %6.2f-%-7.2f %7.1f ms %7.1f ms\n' "$label" "$m" "$lo" "$hi" \
      "$(awk -v t="$a" 'BEGIN { print t * 1000 }')" "$(awk -v t="$b" 'BEGIN { print t * 1000 }')"
  done
  echo
}

# The I/O floor: a copy of the directory file put in place by a rename, with
# or without an fsync of the copy first.
copy_mv='cat "$0" > "$1.new" && mv "$1.new" "$1"'
copy_sync_mv='cat "$0" > "$1.new" && sync "$1.new" && mv "$1.new" "$1"'

echo "Measuring ($reps pairs of runs each)..."
results=()
results+=("cat FILE > /dev/null|$shm_label|$(pair "${shm:-$dir}/pair.crd" cat "$big")")
for where in disk tmpfs; do
  if [ "$where" = disk ]; then place=$dir; else place=$shm; fi
  [ -n "$place" ] || continue
  results+=("cat FILE > NEW && mv NEW OLD|$where|$(pair "$place/pair.crd" sh -c "$copy_mv" "$big" "$place/floor.crd")")
  results+=("cat FILE > NEW && sync NEW && mv NEW OLD|$where|$(pair "$place/pair.crd" sh -c "$copy_sync_mv" "$big" "$place/floor.crd")")
done

exports=()
for format in csv people-csv vcard json; do
  exports+=("$format|$(pair_card "${shm:-$dir}/pair.crd" \
    build/default/pewrol --format "$format" "$big" "${shm:-$dir}/export.$format")")
done

prints=()
for what in none labels directory; do
  prints+=("$what|$(pair_card "${shm:-$dir}/pair.crd" "$dir/print" "$big_n" "${shm:-$dir}" "$what")")
done

ipb=
if command -v valgrind >/dev/null 2>&1; then
  echo "Counting instructions with callgrind..."
  quiet valgrind --tool=callgrind --callgrind-out-file=/dev/null build/default/pewrol "$big" "${shm:-$dir}/cg.crd"
  instr=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$log" | tail -n 1)
  [ -n "$instr" ] && ipb=$(awk -v i="$instr" -v b="$(wc -c <"$big")" 'BEGIN { printf "%.2f (%d instructions)", i / b, i }')
fi

echo "Measuring growth and memory..."
growth=()
for n in "${sizes[@]}"; do
  f=$dir/dir-$n.txt
  out=${shm:-$dir}/grow.crd
  quiet build/default/pewrol "$f" "$out"
  read -r best med _ rss < <("$dir/measure" "$reps" build/default/pewrol "$f" "$out")
  growth+=("$n $(wc -c <"$f") $(wc -c <"$out") $med $rss")
done
quiet build/default/pewrol "$large" "$dir/large.crd"
read -r _ large_med _ large_rss < <("$dir/measure" 1 build/default/pewrol "$large" "$dir/large.crd")
large_size=$(wc -c <"$large")
large_crd=$(wc -c <"$dir/large.crd")

# Input without line ends: a file of one 512 MiB line (what picking a disk
# image or another big file by mistake gives), and /dev/zero read for 3 s
# until an interrupt stops it. The reader keeps of a page only what its
# households need, so both run in a few MiB.
echo "Measuring input without line ends..."
oneline=${shm:-$dir}/one-line.txt
head -c 536870912 /dev/zero | tr '\0' 'x' >"$oneline"
read -r _ _ _ oneline_rss < <("$dir/measure" -a 1 build/default/pewrol "$oneline" "${shm:-$dir}/one-line.crd")
rm -f -- "$oneline"
read -r _ _ _ zero_rss < <("$dir/measure" -i 3 1 build/default/pewrol /dev/zero "${shm:-$dir}/zero.crd")

cpus=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN)
cpu=$(sed -n 's/^model name[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo 2>/dev/null | head -n 1)
cpu=${cpu:-$(uname -m)}
compiler=$("$cxx" --version | head -n 1)
fs=$(df -T "$dir" 2>/dev/null | awk 'NR == 2 { print $2 }')

echo
echo "pewrol benchmark"
echo "  machine:   $cpus CPUs, $cpu; disk: ${fs:-?}; tmpfs: $([ -n "$shm" ] && echo /dev/shm || echo none)"
echo "  compiler:  $compiler, Release build"
echo "  timing:    wall clock around fork, exec and wait of each command; medians of $reps runs"
echo "  memory:    peak resident set size, ru_maxrss from wait4 (as GNU time %M)"
echo
echo "  pewrol on $big_n households ($(wc -c <"$big") bytes) against B, pair by pair:"
printf '  %-42s %-6s %8s %15s %10s %10s\n' "B" "card" "ratio" "(least-most)" "pewrol" "B"
for r in "${results[@]}"; do
  IFS='|' read -r label where vals <<<"$r"
  read -r m lo hi a b <<<"$vals"
  printf '  %-42s %-6s %7.2fx %6.2f-%-7.2f %7.1f ms %7.1f ms\n' "$label" "$where" "$m" "$lo" "$hi" \
    "$(awk -v t="$a" 'BEGIN { print t * 1000 }')" "$(awk -v t="$b" 'BEGIN { print t * 1000 }')"
done
echo
against_card_file "exports against the card file run, both on $shm_label, pair by pair:" --format export "${exports[@]}"
heading="the print writers on $big_n households made in memory, against the card file run, both on $shm_label:"
against_card_file "$heading" bench/print print "${prints[@]}"
echo "  instructions per input byte (callgrind): ${ipb:-valgrind not installed}"
echo
echo "  growth (card file on $shm_label):"
printf '  %10s %12s %12s %10s %10s %12s\n' households "directory" "card file" "time" "ns/byte" "peak memory"
for g in "${growth[@]}"; do
  read -r n size crd med rss <<<"$g"
  awk -v n="$n" -v s="$size" -v c="$crd" -v t="$med" -v m="$rss" 'BEGIN {
    printf "  %10d %9.2f MB %9.2f MB %7.1f ms %10.1f %8.1f MiB\n", n, s / 1e6, c / 1e6, t * 1000, t * 1e9 / s, m / 1024 }'
done
awk -v n="$large_n" -v k="$large_kids" -v s="$large_size" -v c="$large_crd" -v t="$large_med" -v m="$large_rss" 'BEGIN {
  printf "  %10d %9.2f MB %9.2f MB %7.1f ms %10.1f %8.1f MiB   (%d children each; card file on disk)\n", n, s / 1e6, c / 1e6, t * 1000, t * 1e9 / s, m / 1024, k }'
echo
awk -v a="$oneline_rss" -v b="$zero_rss" 'BEGIN {
  printf "  peak memory on input without line ends: one line of 512 MiB %.1f MiB; /dev/zero for 3 s %.1f MiB\n", a / 1024, b / 1024 }'
echo
echo "  command:   ${REPS:+REPS=$REPS }bash bench/run.sh"
