#!/usr/bin/env bash
# web.sh - the web page's benchmark: builds the page, the program, the
# directory generator and the measuring tool, writes the directories of
# 65,535 and of 600 households and converts each in headless Chromium, beside
# the program's run on the same file (bench/web.mjs says what is measured).
#
# Usage:  bash bench/web.sh          (5 runs)
#         RUNS=9 bash bench/web.sh
#         PEWROL_BEFORE_PAGE=OTHER/index.html PEWROL_BEFORE=OTHER/pewrol bash bench/web.sh
#                                    (another build's page and program beside these, in turn)
#         PEWROL_PAGE=SOME/index.html PEWROL=SOME/pewrol bash bench/web.sh
#                                    (that page and program instead of this checkout's)
# Needs what the web preset and the browser test need (emscripten, chromium,
# npm), and what building pewrol needs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

dir=build/bench
mkdir -p "$dir"
log=$dir/web-build.log
: >"$log"
quiet() {
  if ! "$@" >>"$log" 2>&1; then
    echo "web.sh: failed: $*" >&2
    cat "$log" >&2
    exit 1
  fi
}
echo "Building the page, the program and the benchmark tools..."
[ -n "${PEWROL_PAGE:-}" ] || quiet cmake --workflow --preset web
[ -n "${PEWROL:-}" ] || quiet cmake --workflow --preset default
[ -d tests/web/node_modules ] || (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
cxx=
[ ! -f build/default/CMakeCache.txt ] || cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/default/CMakeCache.txt)
cxx=${cxx:-${CXX:-c++}}
quiet "$cxx" -std=c++20 -O2 bench/gendir.cpp -o "$dir/gendir"
quiet "$cxx" -std=c++20 -O2 bench/measure.cpp -o "$dir/measure"
files=()
for n in 65535 600; do
  quiet "$dir/gendir" "$n" "$dir/dir-$n.txt"
  files+=("$dir/dir-$n.txt")
done
cat "${files[@]}" >/dev/null  # in the page cache, for the program's runs
echo "Converting in the page and with the program (${RUNS:-5} runs)..."
MEASURE=$dir/measure node bench/web.mjs --runs "${RUNS:-5}" "${files[@]}"
