#!/usr/bin/env bash
# Language identification benchmark: the host's detector
# (host/documents/language_detection.cc) beside raw CLD2 and franc, in the
# same run, on the labelled samples in bench/lang/data/ (see README.md): first
# the evaluation set of text written elsewhere (independent.tsv), then the
# interface strings and manual pages.
#
#   bench/lang/run.sh /absolute/path/to/vellumbird
#
# The native side is built with the application (vellumbird-lang-bench and
# vellumbird-lang-bench-full beside it). One sample of each language and size
# is also sent through `vellumbird invoke detect_lang_command` and compared
# with the library's answer.
#
# BENCH_SMOKE=1 takes every 50th sample of each set (and a short run through
# `invoke -`): a check that the benchmark builds, runs and prints its figures
# (`make test`), not figures to read.
#
# Prints figures and ratios to the targets; never fails on a figure. Exits
# non-zero only when the benchmark itself cannot run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
out="$repo/bench/out/lang"
bin=${1:-}
[ -n "$bin" ] && [ -x "$bin" ] || { echo "usage: bench/lang/run.sh /absolute/path/to/vellumbird" >&2; exit 2; }
case "$bin" in /*) ;; *) bin="$PWD/$bin" ;; esac

# ---------- what the benchmark needs ----------
command -v node >/dev/null && command -v npm >/dev/null || { echo "bench/lang: Node.js and npm are needed (franc)" >&2; exit 1; }
stamp="$here/node_modules/.installed-lock"
if [ ! -f "$stamp" ] || ! cmp -s "$here/package-lock.json" "$stamp"; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$here/package-lock.json" "$stamp"
fi

# ---------- the native side, against CLD2's default tables and its full ones ----------
# Built with the application (host/documents/CMakeLists.txt), beside it.
native="$(dirname "$bin")"
for tool in vellumbird-lang-bench vellumbird-lang-bench-full; do
  [ -x "$native/$tool" ] || { echo "bench/lang: $native/$tool is missing (build first)" >&2; exit 1; }
done
mkdir -p "$out"

data="$here/data"
if [ "${BENCH_SMOKE:-0}" = 1 ]; then
  data="$out/smoke-data"
  mkdir -p "$data"
  for set in independent test manpages; do awk 'NR % 50 == 1' "$here/data/$set.tsv" >"$data/$set.tsv"; done
fi

# ---------- answers ----------
for set in independent test manpages; do
  "$native/vellumbird-lang-bench" answers "$data/$set.tsv" >"$out/$set.default.tsv"
  "$native/vellumbird-lang-bench-full" answers "$data/$set.tsv" >"$out/$set.full.tsv"
  node "$here/franc_peer.mjs" answers "$data/$set.tsv" >"$out/$set.franc.tsv"
done

# ---------- throughput ----------
read -r ours raw < <("$native/vellumbird-lang-bench" throughput "$data/independent.tsv")
franc=$(node "$here/franc_peer.mjs" throughput "$data/independent.tsv")
printf 'ours\t%s\nCLD2 raw\t%s\nfranc (27 languages)\t%s\n' "$ours" "$raw" "$franc" >"$out/throughput.tsv"

echo "Language identification (bench/lang), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
node "$here/report.mjs" "$out"
node "$here/through_binary.mjs" "$bin" "$data/independent.tsv" "$out/independent.default.tsv"
