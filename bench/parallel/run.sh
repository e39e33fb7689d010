#!/usr/bin/env bash
# A document run with 1, 2, 4 and 8 parallel requests in the real program,
# against the scripted AI service (see parallel_bench.mjs). Usage:
#
#   bench/parallel/run.sh /absolute/path/to/vellumbird
#
# BENCH_SMOKE=1: 20 blocks at 5 ms per request instead of 200 at 50 ms.
# Prints the wall times and speed-ups beside the target; never fails on a
# figure, only when the benchmark cannot run or a block's answer is lost.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$(dirname "$here")")
bin=${1:-}
if [ -z "$bin" ] || [ ! -x "$bin" ]; then
  echo "usage: bench/parallel/run.sh /absolute/path/to/vellumbird (an executable)" >&2
  exit 2
fi
case "$bin" in /*) ;; *) bin="$PWD/$bin" ;; esac
[ -x "$(dirname "$bin")/scripted-ai-server" ] || { echo "bench/parallel: scripted-ai-server is missing beside $bin (build first)" >&2; exit 1; }
for tool in Xvfb WebKitWebDriver node openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "bench/parallel: $tool is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
# The WebDriver client comes from the end-to-end tests' lock file.
if [ ! -d "$repo/tests/e2e/node_modules/selenium-webdriver" ]; then
  (cd "$repo/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)
fi

mkdir -p "$repo/bench/out"
VELLUMBIRD_BIN="$bin" node "$here/parallel_bench.mjs" | tee "$repo/bench/out/parallel-results.txt"
