#!/usr/bin/env bash
# run.sh - builds the fuzz preset and fuzzes the conversion, on files in memory
# or on the disk, or the card lister.
#
#   bash fuzz/run.sh [SECONDS] [convert|files|list] [JOBS]    (60, convert and 1 when not given; from any folder)
#
# convert fuzzes the conversion in memory with the properties between runs
# (fuzz_check.h), files the same inputs on the disk through the system's file
# calls (slower), list the card lister. Each target's corpus lives in
# build/fuzz/ (corpus, corpus-files, corpus-list) and is merged before and
# after each run: the seeds and what the runs found are cut down to the
# inputs that add coverage, so it stays small from run to run (a quarter of an
# hour of ten jobs leaves some 2,000 inputs rather than 50,000). The conversion's seeds are
# made from the golden cases' texts under heads that ask for every option,
# read size and failure (replay --write-seeds); the lister's are the golden
# card files, MGC and RRG. Each target has a dictionary of its own. JOBS runs
# that many fuzzing processes side by side (-jobs and -workers; their logs in
# build/fuzz/logs).
#
# The exit status is libFuzzer's: non-zero on a crash, a failed check, a leak,
# a timeout or running out of memory. The input that did it is copied into
# fuzz/crashes/, which the fuzz_replay test replays.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds="${1:-60}"
target="${2:-convert}"
jobs="${3:-1}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ! [[ "$target" =~ ^(convert|files|list)$ ]] || ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bash fuzz/run.sh [SECONDS] [convert|files|list] [JOBS]" >&2
  exit 64
fi

cmake --workflow --preset fuzz

build="$root/build/fuzz"
case "$target" in
  convert | files)
    fuzzer="$build/fuzz/fuzz_$target"
    corpus="$build/corpus"
    [[ "$target" == files ]] && corpus="$build/corpus-files"
    dict=(-dict="$root/fuzz/pewrol.dict")
    max_len=8192  # longer texts come from the head's repeat
    seeds="$build/seeds"
    rm -rf "$seeds"
    "$build/fuzz/replay" --write-seeds "$root/tests/golden" "$seeds"
    ;;
  list)
    fuzzer="$build/fuzz/fuzz_list"
    corpus="$build/corpus-list"
    dict=(-dict="$root/fuzz/list.dict")
    max_len=65536
    seeds="$build/seeds-list"
    rm -rf "$seeds"
    mkdir -p "$seeds"
    for f in tests/golden/*/in/*.crd tests/golden/*/out/*.crd; do
      [[ -f "$f" ]] && cp "$f" "$seeds/seed-$(sha1sum < "$f" | cut -c1-40)"
    done
    echo "run.sh: $(ls "$seeds" | wc -l) golden card files seeded"
    ;;
esac
artifacts="$build/artifacts-$target"
log="$build/fuzz-$target.log"
mkdir -p "$corpus" "$artifacts"
rm -f "$artifacts"/*

# The corpus and the seeds, cut down to what adds coverage: before the run,
# and after it, so that what a long run of many jobs added is left small.
merge_corpus() {
  local merged="$corpus.merging"
  rm -rf "$merged"
  mkdir -p "$merged"
  "$fuzzer" -merge=1 "${dict[@]}" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 "$merged" "$corpus" "$seeds" \
    > "$build/merge-$target.log" 2>&1 || { cat "$build/merge-$target.log" >&2; echo "run.sh: the merge failed" >&2; exit 1; }
  rm -rf "$corpus"
  mv "$merged" "$corpus"
  echo "run.sh: corpus of $target merged: $(ls "$corpus" | wc -l) inputs, $(du -sh "$corpus" | cut -f1)"
}
merge_corpus

options=("${dict[@]}" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 -max_total_time="$seconds"
         -print_final_stats=1 -artifact_prefix="$artifacts/")
status=0
if [[ "$jobs" -gt 1 ]]; then
  mkdir -p "$build/logs"
  rm -f "$build/logs"/fuzz-*.log
  (cd "$build/logs" && "$fuzzer" "${options[@]}" -jobs="$jobs" -workers="$jobs" "$corpus") 2>&1 | tee "$log" \
    || status=${PIPESTATUS[0]}
else
  "$fuzzer" "${options[@]}" "$corpus" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
fi

shopt -s nullglob
found=("$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*)
if [[ "$status" -ne 0 || ${#found[@]} -gt 0 ]]; then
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
  exit $((status == 0 ? 1 : status))
fi
echo "run.sh: no fault found in $seconds seconds; log in $log"
merge_corpus
