#!/usr/bin/env bash
# run.sh - pewrol's benchmark: conversion time against cat and against the
# floor of what any converter has to do (read the directory, write a file of
# the card file's size, rename it into place), instructions per input byte,
# and peak memory from 600 households to a directory of very large cards.
#
# Usage:  bash bench/run.sh          (from any directory)
#         REPS=15 bash bench/run.sh  (runs of each comparison, default 9)
#         PEWROL_BEFORE=OTHER/pewrol bash bench/run.sh
#                                    (another build beside this one, in turn)
#         PEWROL=SOME/pewrol bash bench/run.sh
#                                    (that program instead of this checkout's)
#
# Builds the optimised program (cmake --workflow --preset default; not when
# PEWROL names one), the directory generator and the measuring tools, writes
# generated directories in build/bench/ (600 to 65,535 ordinary households,
# and 40,000 households of 120 children each), reads each once to warm the
# page cache, then reports:
#   - pewrol on 65,535 households against other commands on the same file:
#     `cat FILE > /dev/null`, reading alone; then, with the card file on
#     tmpfs (/dev/shm) and on the disk (build/bench):
#       `cat FILE > NEW && mv NEW OLD`, without and with `sync NEW` (sh, cat,
#       sync and mv: a copy put in place by three or four programs);
#       the write-once floor, bench/floor: one small process that reads the
#       directory file and writes as many bytes as the card file has into a
#       new file, which it renames over the old one;
#       on tmpfs, the same with those bytes made in memory first (bench/floor
#       -m), as by a converter that holds the card data until the last card:
#       what giving a process that much memory adds to the floor;
#       on the disk, the durable floor, bench/floor -s: the same, with the new
#       file synced before the rename and its folder after it, as pewrol's
#       replacement of a card file does (pewrol syncs on every run).
#     The commands of a comparison run in turn, A B A B ..., so the machine's
#     drift and noise fall on both alike; the ratio is taken pair by pair and
#     its median, least and greatest are shown. With PEWROL_BEFORE each turn
#     runs the two programs on either side of B (after B before, then before
#     B after), each set against the same run of B, and the two against each
#     other: "after/before" is this build's time over the other's;
#   - each export (--format csv, people-csv, vcard, json) against the card
#     file run of the same directory by the same program, in the same pairs;
#   - the printed outputs' writers (bench/print: labels on the 5160 sheet, the
#     directory on US Letter) for 65,535 households made in memory, against the
#     card file run of the directory file of as many; "none" only makes the
#     households, the part of the time that is not the writers';
#   - instructions per input byte, counted by valgrind's callgrind (when
#     valgrind is installed): the figure that does not depend on the machine;
#   - the peak memory on input without line ends: a file of one 512 MiB
#     line, and /dev/zero read for 3 seconds until interrupted;
#   - how the time (card file on tmpfs) and the peak memory grow from 600 to
#     65,535 households, and the peak memory of the large-card directory;
#   - with PEWROL_BEFORE, whether the two programs' card files and exports of
#     the 65,535 households are the same bytes (cmp).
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
work=$(mktemp -d "$dir/runs.XXXXXX")  # the timings of the comparison under way
cleanup() {
  if [ -n "$shm" ]; then rm -rf -- "$shm"; fi
  rm -rf -- "$work"
  rm -f -- "$dir"/*.crd "$dir"/*.crd.new "$dir"/.pewrol-* "$dir"/export.* "$dir"/labels.pdf "$dir"/directory.pdf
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

# The programs measured: this build ("after"), and the other one ("before")
# when PEWROL_BEFORE names it. A path without a slash is looked up on PATH.
program() {
  local p
  p=$(command -v -- "$1") || { echo "run.sh: no program $1" >&2; exit 1; }
  [ -x "$p" ] || { echo "run.sh: $1 is not a program" >&2; exit 1; }
  case $p in /*) echo "$p" ;; *) echo "$PWD/$p" ;; esac
}

: >"$log"
if [ -n "${PEWROL:-}" ]; then
  echo "Building the benchmark tools..."
else
  echo "Building the program and the benchmark tools..."
  quiet cmake --workflow --preset default
fi
after=$(program "${PEWROL:-build/default/pewrol}")
before=
[ -z "${PEWROL_BEFORE:-}" ] || before=$(program "$PEWROL_BEFORE")
names=(after)
progs=("$after")
if [ -n "$before" ]; then
  names+=(before)
  progs+=("$before")
fi
# The tools are built with the compiler CMake chose for the program.
cxx=
[ ! -f build/default/CMakeCache.txt ] || cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/default/CMakeCache.txt)
cxx=${cxx:-${CXX:-c++}}
quiet "$cxx" -std=c++20 -O2 bench/gendir.cpp -o "$dir/gendir"
quiet "$cxx" -std=c++20 -O2 bench/measure.cpp -o "$dir/measure"
quiet "$cxx" -std=c++20 -O2 bench/floor.cpp -o "$dir/floor"
quiet "$cxx" -std=c++20 -O2 -Isrc bench/print.cpp src/print/*.cpp src/platform/utf8.cpp -o "$dir/print"

echo "Writing the directory files..."
for n in "${sizes[@]}"; do quiet "$dir/gendir" "$n" "$dir/dir-$n.txt"; done
large=$dir/dir-large.txt
quiet "$dir/gendir" "$large_n" "$large" 66 "$large_kids"
big=$dir/dir-$big_n.txt
for _ in 1 2 3; do cat "$dir"/dir-*.txt >/dev/null; done
# The floor writes as many bytes as the card file has.
quiet "$after" "$big" "$dir/size.crd"
crd_size=$(wc -c <"$dir/size.crd")

# One timed run: prints "seconds peak_KiB".
once() { "$dir/measure" 1 "$@" | awk '{ print $1, $4 }'; }

# Lines "A_seconds A_KiB B_seconds B_KiB" of paired runs to
# "ratio_median ratio_least ratio_most A_median B_median A_peak_KiB".
ratios() {
  awk '
    function median(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { r[NR] = $1 / $3; a[NR] = $1; b[NR] = $3; if ($2 > k) k = $2 }
    END { m = median(r, NR); printf "%.3f %.3f %.3f %.6f %.6f %d\n", m, r[1], r[NR], median(a, NR), median(b, NR), k }'
}

# The rows of the comparison just made: "NAME ratios" for each program's runs
# against B, then "after/before ratios" of the two programs' runs of the same
# turns against each other.
rows() {
  local name
  for name in "${names[@]}"; do [ ! -s "$work/$name" ] || echo "$name $(ratios <"$work/$name")"; done
  if [ -s "$work/before" ]; then
    echo "after/before $(paste -d ' ' "$work/after" "$work/before" | awk '{ print $1, $2, $5, $6 }' | ratios)"
  fi
}

# The programs in the order of turn I: after and before change places every
# turn, so neither always runs first.
order() {
  local i=$1
  if [ -n "$before" ] && ((i % 2)); then echo 1 0; else echo 0 1; fi
}

# Paired runs of each program, writing the card file OUT from the big
# directory, and of B, the command that follows: each turn runs the first
# program, B, then the second, and each program's time is set against that
# turn's B. Prints rows().
pair() {
  local out=$1 i k p b t=()
  shift
  rm -f -- "$work"/*
  for p in "${progs[@]}"; do quiet "$p" "$big" "$out"; done  # a card file to replace, as on every timed run
  "$@" >/dev/null 2>>"$log" || { echo "run.sh: failed: $*" >&2; exit 1; }
  for ((i = 0; i < reps; i++)); do
    read -ra t <<<"$(order "$i")"
    k=${t[0]}
    p=$(once "${progs[$k]}" "$big" "$out")
    b=$(once "$@")
    echo "$p $b" >>"$work/${names[$k]}"
    if [ -n "$before" ]; then
      k=${t[1]}
      echo "$(once "${progs[$k]}" "$big" "$out") $b" >>"$work/${names[$k]}"
    fi
  done
  rows
}

# Paired runs of A, the command that follows CRD, and of B, a program writing
# the card file CRD from the same directory. Where an argument of A is @, A is
# that program's own run (an export into a file of its own), and each program
# takes its turn; otherwise A is set against this build alone. Prints rows().
pair_card() {
  local crd=$1 i k p a mine=1
  shift
  for a in "$@"; do [ "$a" != @ ] || mine=${#progs[@]}; done
  rm -f -- "$work"/*
  for ((i = 0; i < reps; i++)); do
    for k in $(order "$i"); do
      [ "$k" -lt "$mine" ] || continue
      p=${progs[$k]}
      a=("${@/#@/$p}")
      if ((i == 0)); then quiet "${a[@]}"; quiet "$p" "$big" "$crd"; fi
      echo "$(once "${a[@]}") $(once "$p" "$big" "$crd")" >>"$work/${names[$k]}"
    done
  done
  rows
}

ms() { awk -v t="$1" 'BEGIN { printf "%7.1f ms", t * 1000 }'; }

# Rows "LABEL|PLACE|rows()" under HEADING, with the compared command's column
# called NAME and the other one's OTHER.
table() {
  local heading=$1 first=$2 name=$3 other=$4 r label where vals who m lo hi a b k paired=
  shift 4
  echo "  $heading"
  printf '  %-44s %-6s %-12s %8s %15s %10s %10s\n' "$first" "card" "" "ratio" "(least-most)" "$name" "$other"
  for r in "$@"; do
    label=${r%%|*} vals=${r#*|}
    where=${vals%%|*} vals=${vals#*|}
    while read -r who m lo hi a b k; do
      printf '  %-44s %-6s %-12s %7.2fx %6.2f-%-7.2f %s %s\n' "$label" "$where" "$who" "$m" "$lo" "$hi" "$(ms "$a")" "$(ms "$b")"
      label= where=
      [ "$who" != after/before ] || paired=1
    done <<<"$vals"
  done
  if [ -n "$paired" ]; then
    echo "  (after/before: this build's runs over the other's in the same turns; the last column is the other's time)"
  fi
  echo
}

# The peak resident memory of a program's runs in a comparison's rows.
peak_of() { awk -v w="$2" '$1 == w { printf "%.1f MiB", $7 / 1024 }' <<<"$1"; }

copy_mv='cat "$0" > "$1.new" && mv "$1.new" "$1"'
copy_sync_mv='cat "$0" > "$1.new" && sync "$1.new" && mv "$1.new" "$1"'

echo "Measuring ($reps turns of each comparison)..."
results=()
on_shm=${shm:-$dir}
results+=("cat FILE > /dev/null|$shm_label|$(pair "$on_shm/pair.crd" cat "$big")")
for where in tmpfs disk; do
  if [ "$where" = disk ]; then place=$dir; else place=$shm; fi
  [ -n "$place" ] || continue
  results+=("cat FILE > NEW && mv NEW OLD|$where|$(pair "$place/pair.crd" sh -c "$copy_mv" "$big" "$place/floor.crd")")
  results+=("cat FILE > NEW && sync NEW && mv NEW OLD|$where|$(pair "$place/pair.crd" sh -c "$copy_sync_mv" "$big" "$place/floor.crd")")
  results+=("write-once floor (bench/floor)|$where|$(pair "$place/pair.crd" "$dir/floor" "$big" "$crd_size" "$place/floor.crd")")
  if [ "$where" = tmpfs ] || [ -z "$shm" ]; then
    tmpfs_rows=${results[-1]#*|*|}
    results+=("the same, card data held (bench/floor -m)|$where|$(pair "$place/pair.crd" "$dir/floor" -m "$big" "$crd_size" "$place/floor.crd")")
  fi
  if [ "$where" = disk ]; then
    results+=("durable floor (bench/floor -s)|$where|$(pair "$place/pair.crd" "$dir/floor" -s "$big" "$crd_size" "$place/floor.crd")")
  fi
done

exports=()
for format in csv people-csv vcard json; do
  exports+=("--format $format|$shm_label|$(pair_card "$on_shm/pair.crd" @ --format "$format" "$big" "$on_shm/export.$format")")
done

prints=()
for what in none labels directory; do
  prints+=("$what|$shm_label|$(pair_card "$on_shm/pair.crd" "$dir/print" "$big_n" "$on_shm" "$what")")
done

# Whether the two programs write the same bytes for the big directory.
same=()
if [ -n "$before" ]; then
  for format in crd csv people-csv vcard json; do
    for k in 0 1; do quiet "${progs[$k]}" --format "$format" "$big" "$on_shm/same-${names[$k]}.$format"; done
    if cmp -s "$on_shm/same-after.$format" "$on_shm/same-before.$format"; then
      same+=("$format: the same bytes")
    else
      same+=("$format: DIFFERENT ($(cmp "$on_shm/same-after.$format" "$on_shm/same-before.$format" 2>&1 | head -n 1))")
    fi
    rm -f -- "$on_shm"/same-*
  done
fi

ipb=()
if command -v valgrind >/dev/null 2>&1; then
  echo "Counting instructions with callgrind..."
  for k in "${!progs[@]}"; do
    quiet valgrind --tool=callgrind --callgrind-out-file=/dev/null "${progs[$k]}" "$big" "$on_shm/cg.crd"
    instr=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$log" | tail -n 1)
    [ -z "$instr" ] ||
      ipb+=("$(awk -v n="${names[$k]}" -v i="$instr" -v b="$(wc -c <"$big")" 'BEGIN { printf "%-7s %.2f (%d instructions)", n, i / b, i }')")
  done
fi

echo "Measuring growth and memory..."
growth=()
for n in "${sizes[@]}"; do
  f=$dir/dir-$n.txt
  out=$on_shm/grow.crd
  row="$n $(wc -c <"$f")"
  for p in "${progs[@]}"; do
    quiet "$p" "$f" "$out"
    read -r _ med _ rss < <("$dir/measure" "$reps" "$p" "$f" "$out")
    row+=" $(wc -c <"$out") $med $rss"
  done
  growth+=("$row")
done
# The large cards on the disk: three turns, the programs changing places, so
# that neither always follows the other's writing of 157 MB.
rm -f -- "$work"/*
for p in "${progs[@]}"; do quiet "$p" "$large" "$dir/large.crd"; done
for i in 0 1 2; do
  for k in $(order "$i"); do
    [ "$k" -lt "${#progs[@]}" ] || continue
    echo "$(once "${progs[$k]}" "$large" "$dir/large.crd") 1 0" >>"$work/${names[$k]}"
  done
done
large_row="$large_n $(wc -c <"$large")"
for name in "${names[@]}"; do
  read -r _ _ _ med _ rss < <(ratios <"$work/$name")
  large_row+=" $(wc -c <"$dir/large.crd") $med $rss"
done

# Input without line ends: a file of one 512 MiB line (what picking a disk
# image or another big file by mistake gives), and /dev/zero read for 3 s
# until an interrupt stops it. The reader keeps of a page only what its
# households need, so both run in a few MiB.
echo "Measuring input without line ends..."
oneline=$on_shm/one-line.txt
head -c 536870912 /dev/zero | tr '\0' 'x' >"$oneline"
read -r _ _ _ oneline_rss < <("$dir/measure" -a 1 "$after" "$oneline" "$on_shm/one-line.crd")
rm -f -- "$oneline"
read -r _ _ _ zero_rss < <("$dir/measure" -i 3 1 "$after" /dev/zero "$on_shm/zero.crd")

cpus=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN)
cpu=$(sed -n 's/^model name[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo 2>/dev/null | head -n 1)
cpu=${cpu:-$(uname -m)}
compiler=$("$cxx" --version | head -n 1)
fs=$(df -T "$dir" 2>/dev/null | awk 'NR == 2 { print $2 }')

echo
echo "pewrol benchmark"
echo "  machine:   $cpus CPUs, $cpu; disk: ${fs:-?}; tmpfs: $([ -n "$shm" ] && echo /dev/shm || echo none)"
echo "  tools:     $compiler, -O2"
for k in "${!progs[@]}"; do
  printf '  %-10s %s (%s)\n' "${names[$k]}:" "${progs[$k]}" "$("${progs[$k]}" --version 2>/dev/null | head -n 1)"
done
echo "  timing:    wall clock around fork, exec and wait of each command; medians of $reps turns"
echo "  memory:    peak resident set size, ru_maxrss from wait4 (as GNU time %M)"
echo
table "pewrol on $big_n households ($(wc -c <"$big") bytes, a card file of $crd_size bytes) against B, turn by turn:" \
  B pewrol B "${results[@]}"
for name in "${names[@]}"; do
  echo "  peak memory of the card file run ($name): $(peak_of "$tmpfs_rows" "$name")"
done
echo
table "exports against the card file run of the same program, both on $shm_label, pair by pair:" \
  export export "card file" "${exports[@]}"
heading="the print writers on $big_n households made in memory, against the card file run, both on $shm_label:"
table "$heading" bench/print print "card file" "${prints[@]}"
if [ ${#same[@]} -gt 0 ]; then
  echo "  the outputs of the $big_n households, after against before (cmp):"
  printf '    %s\n' "${same[@]}"
  echo
fi
if [ ${#ipb[@]} -gt 0 ]; then
  echo "  instructions per input byte (callgrind):"
  printf '    %s\n' "${ipb[@]}"
else
  echo "  instructions per input byte (callgrind): valgrind not installed"
fi
echo
echo "  growth (card file on $shm_label; median of $reps runs, peak of them):"
printf '  %10s %12s %12s' households "directory" "card file"
for name in "${names[@]}"; do printf ' %10s %10s %12s' "time" "ns/byte" "peak ($name)"; done
echo
for g in "${growth[@]}" "$large_row"; do
  awk -v note="$([ "$g" = "$large_row" ] && echo "   ($large_kids children each; card file on disk, median of 3 runs)")" '{
    printf "  %10d %9.2f MB %9.2f MB", $1, $2 / 1e6, $3 / 1e6
    for (i = 3; i + 2 <= NF; i += 3) printf " %7.1f ms %10.1f %8.1f MiB", $(i + 1) * 1000, $(i + 1) * 1e9 / $2, $(i + 2) / 1024
    print note }' <<<"$g"
done
echo
awk -v a="$oneline_rss" -v b="$zero_rss" 'BEGIN {
  printf "  peak memory on input without line ends (after): one line of 512 MiB %.1f MiB; /dev/zero for 3 s %.1f MiB\n", a / 1024, b / 1024 }'
echo
echo "  command:   ${REPS:+REPS=$REPS }${PEWROL:+PEWROL=$PEWROL }${PEWROL_BEFORE:+PEWROL_BEFORE=$PEWROL_BEFORE }bash bench/run.sh"
