#!/usr/bin/env bash
# Language identification benchmark: the host's detector
# (host/documents/language_detection.cc) beside raw CLD2 and franc, in the
# same run, on the labelled samples in bench/lang/data/ (see README.md): first
# the evaluation set of text written elsewhere (independent.tsv), then the
# interface strings and manual pages.
#
#   bench/lang/run.sh [/absolute/path/to/vellumbird]
#
# With the application binary, one sample of each language and size is also
# sent through `vellumbird invoke detect_lang_command` and compared with the
# library's answer.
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
if [ -n "$bin" ]; then
  [ -x "$bin" ] || { echo "usage: bench/lang/run.sh [/absolute/path/to/vellumbird]" >&2; exit 2; }
  case "$bin" in /*) ;; *) bin="$PWD/$bin" ;; esac
fi

# ---------- what the benchmark needs ----------
missing=()
command -v g++ >/dev/null || missing+=(g++)
command -v pkg-config >/dev/null || missing+=(pkg-config)
if command -v pkg-config >/dev/null; then pkg-config --exists glib-2.0 || missing+=(libglib2.0-dev); fi
[ -f /usr/include/cld2/public/compact_lang_det.h ] || missing+=(libcld2-dev)
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench/lang: installing ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=(); elif command -v sudo >/dev/null; then sudo=(sudo); else
    echo "bench/lang: need root or sudo to install ${missing[*]}" >&2
    exit 1
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
command -v node >/dev/null && command -v npm >/dev/null || { echo "bench/lang: Node.js and npm are needed (franc)" >&2; exit 1; }
stamp="$here/node_modules/.installed-lock"
if [ ! -f "$stamp" ] || ! cmp -s "$here/package-lock.json" "$stamp"; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$here/package-lock.json" "$stamp"
fi

# ---------- the native side, against CLD2's default tables and its full ones ----------
mkdir -p "$out"
# shellcheck disable=SC2046
flags=(-std=c++23 -O2 -DNDEBUG -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
       -I"$repo" $(pkg-config --cflags glib-2.0))
glib_libs=$(pkg-config --libs glib-2.0)
# The detector and the UTF-8 helpers it shares with the rest of the host.
objects=()
for src in host/documents/language_detection.cc host/common/unicode_text.cc; do
  obj="$out/$(basename "$src" .cc).o"
  g++ "${flags[@]}" -c "$repo/$src" -o "$obj"
  objects+=("$obj")
done
# shellcheck disable=SC2086
g++ "${flags[@]}" "$here/lang_bench.cc" "${objects[@]}" -o "$out/lang_bench_default" -lcld2 $glib_libs
# libcld2_full.so holds only tables; linked first, they replace the default ones.
# shellcheck disable=SC2086
g++ "${flags[@]}" "$here/lang_bench.cc" "${objects[@]}" -o "$out/lang_bench_full" \
    -Wl,--push-state,--no-as-needed -lcld2_full -Wl,--pop-state -lcld2 $glib_libs

data="$here/data"
if [ "${BENCH_SMOKE:-0}" = 1 ]; then
  data="$out/smoke-data"
  mkdir -p "$data"
  for set in independent test manpages; do awk 'NR % 50 == 1' "$here/data/$set.tsv" >"$data/$set.tsv"; done
fi

# ---------- answers ----------
for set in independent test manpages; do
  "$out/lang_bench_default" answers "$data/$set.tsv" >"$out/$set.default.tsv"
  "$out/lang_bench_full" answers "$data/$set.tsv" >"$out/$set.full.tsv"
  node "$here/franc_peer.mjs" answers "$data/$set.tsv" >"$out/$set.franc.tsv"
done

# ---------- throughput ----------
read -r ours raw < <("$out/lang_bench_default" throughput "$data/independent.tsv")
franc=$(node "$here/franc_peer.mjs" throughput "$data/independent.tsv")
printf 'ours\t%s\nCLD2 raw\t%s\nfranc (27 languages)\t%s\n' "$ours" "$raw" "$franc" >"$out/throughput.tsv"

echo "Language identification (bench/lang), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
node "$here/report.mjs" "$out"
if [ -n "$bin" ]; then
  node "$here/through_binary.mjs" "$bin" "$data/independent.tsv" "$out/independent.default.tsv"
fi
