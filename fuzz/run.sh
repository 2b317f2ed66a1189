#!/usr/bin/env bash
# run.sh - builds the fuzz preset and fuzzes the whole conversion, or the card lister.
#
#   bash fuzz/run.sh [SECONDS] [convert|list]    (60 and convert when not given; from any folder)
#
# The corpus lives in build/fuzz/corpus (build/fuzz/corpus-list for the lister)
# and grows from run to run; it is seeded with the golden inputs each time
# (the golden card files, MGC and RRG, for the lister; each target has a
# dictionary of its own). The exit status is libFuzzer's: non-zero on
# a crash, a failed check, a leak, a timeout or running out of memory. The
# input that did it is copied into fuzz/crashes/, which the fuzz_replay test
# replays.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds="${1:-60}"
target="${2:-convert}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ! [[ "$target" =~ ^(convert|list)$ ]]; then
  echo "usage: bash fuzz/run.sh [SECONDS] [convert|list]" >&2
  exit 64
fi

cmake --workflow --preset fuzz

if [[ "$target" == convert ]]; then
  fuzzer=build/fuzz/fuzz/fuzz_convert
  corpus=build/fuzz/corpus
  artifacts=build/fuzz/artifacts
  log=build/fuzz/fuzz.log
  seed_files=(tests/golden/*/in/*)
  dict=(-dict=fuzz/pewrol.dict)
else
  fuzzer=build/fuzz/fuzz/fuzz_list
  corpus=build/fuzz/corpus-list
  artifacts=build/fuzz/artifacts-list
  log=build/fuzz/fuzz-list.log
  seed_files=(tests/golden/*/in/*.crd tests/golden/*/out/*.crd)
  dict=(-dict=fuzz/list.dict)
fi
mkdir -p "$corpus" "$artifacts"
rm -f "$artifacts"/*

seeds=0
for f in "${seed_files[@]}"; do
  [[ -f "$f" ]] || continue
  sum="$(sha1sum < "$f" | cut -c1-40)"
  cp "$f" "$corpus/seed-$sum"
  seeds=$((seeds + 1))
done
echo "run.sh: $seeds golden inputs seeded into $corpus ($(ls "$corpus" | wc -l) files in all)"

status=0
"$fuzzer" \
  "${dict[@]}" \
  -max_len=65536 \
  -timeout=10 \
  -rss_limit_mb=2048 \
  -max_total_time="$seconds" \
  -print_final_stats=1 \
  -artifact_prefix="$artifacts/" \
  "$corpus" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}

if [[ "$status" -ne 0 ]]; then
  shopt -s nullglob
  found=("$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*)
  if [[ ${#found[@]} -gt 0 ]]; then
    mkdir -p fuzz/crashes
    for f in "${found[@]}"; do
      cp "$f" fuzz/crashes/
      echo "run.sh: saved fuzz/crashes/$(basename "$f")"
    done
    echo "run.sh: reproduce with: $fuzzer fuzz/crashes/<file>" \
         "(or build/fuzz/fuzz/replay fuzz/crashes/<file>)"
    echo "run.sh: once the fault is fixed, add the input as a golden test case under tests/golden/."
  fi
  echo "run.sh: the fuzzer failed (exit status $status); its log is $log" >&2
  exit "$status"
fi
echo "run.sh: no fault found in $seconds seconds; log in $log"
