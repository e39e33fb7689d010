#!/usr/bin/env bash
# The cost of rendering a streamed answer in the text workspace of the real
# program (see render_bench.mjs). Usage:
#
#   bench/render/run.sh /absolute/path/to/vellumbird
#
# Environment: BENCH_RENDER_RUNS (runs of each mode, default 3).
# Prints figures beside the targets and a peer measured in the same run;
# never fails on a figure, only when the benchmark cannot run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$(dirname "$here")")
bin=${1:-}
if [ -z "$bin" ] || [ ! -x "$bin" ]; then
  echo "usage: bench/render/run.sh /absolute/path/to/vellumbird (an executable)" >&2
  exit 2
fi
case "$bin" in /*) ;; *) bin="$PWD/$bin" ;; esac
[ -x "$(dirname "$bin")/scripted-ai-server" ] || { echo "bench/render: scripted-ai-server is missing beside $bin (build first)" >&2; exit 1; }
for tool in Xvfb WebKitWebDriver node; do
  command -v "$tool" >/dev/null || { echo "bench/render: $tool is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
# The WebDriver client comes from the end-to-end tests' lock file.
if [ ! -d "$repo/tests/e2e/node_modules/selenium-webdriver" ]; then
  (cd "$repo/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)
fi

mkdir -p "$repo/bench/out"
VELLUMBIRD_BIN="$bin" node "$here/render_bench.mjs" | tee "$repo/bench/out/render-results.txt"
