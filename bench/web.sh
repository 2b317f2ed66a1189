#!/usr/bin/env bash
# web.sh - the web page's benchmark: builds the page and the directory
# generator, writes the directory of 65,535 households and converts it in
# headless Chromium (bench/web.mjs says what is measured).
#
# Usage:  bash bench/web.sh          RUNS=9 bash bench/web.sh
# Needs what the web preset and the browser test need (emscripten, chromium,
# npm), and a C++ compiler for the generator.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

dir=build/bench
big=$dir/dir-65535.txt
mkdir -p "$dir"
cmake --workflow --preset web >/dev/null
[ -d tests/web/node_modules ] || (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
if [ ! -s "$big" ]; then
  "${CXX:-c++}" -std=c++20 -O2 bench/gendir.cpp -o "$dir/gendir"
  "$dir/gendir" 65535 "$big" >/dev/null 2>&1
fi
node bench/web.mjs "$big" "${RUNS:-5}"
