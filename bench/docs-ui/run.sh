#!/usr/bin/env bash
# Document workspace benchmarks: the chunker beside LangChain's recursive
# splitter in the same Node run (chunker_bench.mjs); with the application
# binary, a 3,000-block document in the real workspace (ui_bench.mjs).
#
#   bench/docs-ui/run.sh [/absolute/path/to/vellumbird]
#
# Prints figures and ratios to the targets; never fails on a figure. Exits
# non-zero only when the benchmark itself cannot run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
out="$repo/bench/out/docs-ui"

command -v node >/dev/null && command -v npm >/dev/null || { echo "bench/docs-ui: Node.js and npm are needed" >&2; exit 1; }
stamp="$here/node_modules/.installed-lock"
if [ ! -f "$stamp" ] || ! cmp -s "$here/package-lock.json" "$stamp"; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$here/package-lock.json" "$stamp"
fi
[ -x "$repo/ui/node_modules/.bin/tsc" ] || (cd "$repo/ui" && npm ci --no-audit --no-fund --loglevel=error)

# The chunker is a module without imports: compiled alone, as the page runs
# it, with the seeded generator of the tests.
mkdir -p "$out"
"$repo/ui/node_modules/.bin/tsc" --target es2022 --module es2022 --strict --outDir "$out/chunker" \
  "$repo/ui/src/workspaces/document/chunker.ts"
"$repo/ui/node_modules/.bin/tsc" --target es2022 --module es2022 --strict --outDir "$out/random" \
  "$repo/ui/src/testing/seededRandom.ts"
node --expose-gc "$here/chunker_bench.mjs" "$out/chunker/chunker.js" "$out/random/seededRandom.js"

# With the application binary: the workspace itself, on a virtual display.
if [ -n "${1:-}" ]; then
  [ -d "$repo/tests/e2e/node_modules/selenium-webdriver" ] || (cd "$repo/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)
  VELLUMBIRD_BIN="$1" node "$here/ui_bench.mjs"
fi
