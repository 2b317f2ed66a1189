#!/usr/bin/env bash
# run.sh - pewrol's benchmark: conversion time against cat, throughput, and
# peak memory at two directory sizes.
#
# Usage:  bash bench/run.sh          (from any directory)
#         REPS=15 bash bench/run.sh  (repetitions of each timing, default 7)
#
# Builds the optimised program (cmake --workflow --preset default), the
# directory generator and the measuring tool, writes a large directory of
# 65,535 households (about 1,000 pages) and a small one of 600 households in
# build/bench/, then reads both once to warm the page cache and reports:
#   - the wall time of `cat LARGE > /dev/null` and of `pewrol LARGE CARDFILE`,
#     best and median of REPS runs each, and their ratio;
#   - the conversion's throughput: directory bytes per second;
#   - the peak resident memory of the conversion at 600 and at 65,535
#     households, and what each card adds to it.
# Every timed conversion replaces the card file the previous run left, as a
# user running the program again would.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

reps=${REPS:-7}
big_n=65535
small_n=600
dir=build/bench
big=$dir/dir-$big_n.txt
small=$dir/dir-$small_n.txt
mkdir -p "$dir"
log=$dir/build.log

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
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/CMakeCache.txt)
cxx=${cxx:-${CXX:-c++}}
quiet "$cxx" -std=c++20 -O2 bench/gendir.cpp -o "$dir/gendir"
quiet "$cxx" -std=c++20 -O2 bench/measure.cpp -o "$dir/measure"

echo "Writing the directory files..."
quiet "$dir/gendir" "$big_n" "$big"
quiet "$dir/gendir" "$small_n" "$small"
pages=$(sed -n "s/^gendir: $big_n households.* \([0-9]*\) pages.*/\1/p" "$log")

# Warm the page cache and leave a card file in place for the timed runs.
for _ in 1 2 3; do cat "$big" "$small" >/dev/null; done
quiet build/pewrol "$big" "$dir/big.crd"
quiet build/pewrol "$small" "$dir/small.crd"

echo "Measuring ($reps runs each)..."
measure() { "$dir/measure" "$reps" "$@"; }
read -r cat_best cat_med _ _ < <(measure cat "$big")
read -r conv_best conv_med _ rss_big < <(measure build/pewrol "$big" "$dir/big.crd")
read -r _ _ _ rss_small < <(measure build/pewrol "$small" "$dir/small.crd")

size_big=$(wc -c <"$big")
size_small=$(wc -c <"$small")
size_crd=$(wc -c <"$dir/big.crd")
cpus=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN)
cpu=$(sed -n 's/^model name[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo 2>/dev/null | head -n 1)
cpu=${cpu:-$(uname -m)}
compiler=$("$cxx" --version | head -n 1)

awk -v reps="$reps" -v big_n="$big_n" -v small_n="$small_n" -v pages="${pages:-?}" \
    -v size_big="$size_big" -v size_small="$size_small" -v size_crd="$size_crd" \
    -v cat_best="$cat_best" -v cat_med="$cat_med" \
    -v conv_best="$conv_best" -v conv_med="$conv_med" \
    -v rss_big="$rss_big" -v rss_small="$rss_small" \
    -v cpus="$cpus" -v cpu="$cpu" -v compiler="$compiler" 'BEGIN {
  mb = 1000000
  printf "\n"
  printf "pewrol benchmark\n"
  printf "  machine:   %s CPUs, %s\n", cpus, cpu
  printf "  compiler:  %s, Release build\n", compiler
  printf "  timing:    wall clock (CLOCK_MONOTONIC) around fork, exec and wait; best and median of %d runs\n", reps
  printf "  memory:    peak resident set size, ru_maxrss from wait4 (as GNU time %%M)\n"
  printf "\n"
  printf "  %-38s %14s %14s\n", "", "best", "median"
  printf "  %-38s %11.2f ms %11.2f ms\n", "cat LARGE > /dev/null", cat_best * 1000, cat_med * 1000
  printf "  %-38s %11.2f ms %11.2f ms\n", "pewrol LARGE CARDFILE", conv_best * 1000, conv_med * 1000
  printf "  %-38s %12.1f x %12.1f x\n", "conversion / cat", conv_best / cat_best, conv_med / cat_med
  printf "  %-38s %9.0f MB/s %9.0f MB/s\n", "conversion throughput (directory text)", size_big / conv_best / mb, size_big / conv_med / mb
  printf "\n"
  printf "  %-38s %14s %14s\n", "", "small", "large"
  printf "  %-38s %14d %14d\n", "households (cards)", small_n, big_n
  printf "  %-38s %14s %14d\n", "pages", "", pages
  printf "  %-38s %11.2f MB %11.2f MB\n", "directory file", size_small / mb, size_big / mb
  printf "  %-38s %14s %11.2f MB\n", "card file", "", size_crd / mb
  printf "  %-38s %10d KiB %10d KiB\n", "peak resident memory", rss_small, rss_big
  printf "  %-38s %14s %12.1f B\n", "peak memory added per card", "", (rss_big - rss_small) * 1024 / (big_n - small_n)
  printf "\n"
  printf "  command:   %sbash bench/run.sh\n", (reps == 7 ? "" : "REPS=" reps " ")
}'
