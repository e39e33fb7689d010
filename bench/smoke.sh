#!/usr/bin/env bash
# Smoke run of every benchmark (`make test`): each bench/*/run.sh with
# BENCH_SMOKE=1, on tiny inputs, so a benchmark that no longer builds, starts
# or prints fails here instead of at the next `make bench`. It checks that
# each one ran and printed its figures, never what a figure is.
#
#   bench/smoke.sh /absolute/path/to/vellumbird
#
# Each run's output is kept in bench/out/smoke/NAME.txt.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=${1:?usage: bench/smoke.sh /absolute/path/to/vellumbird}
out="$here/out/smoke"
mkdir -p "$out"
export BENCH_SMOKE=1

failed=()
smoked=()
# smoke NAME SCRIPT MARKER...: runs SCRIPT with the binary; it must exit 0 and
# print a line holding each MARKER (a line of its figures).
smoke() {
  local name=$1 script=$2 started=$SECONDS
  shift 2
  smoked+=("$script")
  if ! "$here/$script" "$bin" >"$out/$name.txt" 2>&1; then
    failed+=("$name (exit status; see bench/out/smoke/$name.txt)")
    echo "bench smoke: $name FAILED"
    return
  fi
  local marker
  for marker in "$@"; do
    if ! grep -qF -- "$marker" "$out/$name.txt"; then
      failed+=("$name (no \"$marker\" line; see bench/out/smoke/$name.txt)")
      echo "bench smoke: $name FAILED"
      return
    fi
  done
  echo "bench smoke: $name ran in $((SECONDS - started)) s"
}

smoke start-up run.sh "first paint (ms)" "PSS, process tree (MiB)"
smoke ai ai/run.sh "whole run:" "Start-up, median" "In-process throughput" "Event latency" "Stop latency"
smoke lang lang/run.sh "right answers" "Through the binary" "detections/s"
smoke docs docs/run.sh "ratio ours/pdftotext" "ratio ours/mutool"
smoke docs-ui docs-ui/run.sh "Document chunker" "Document workspace" "Whole run of blocks"
smoke render render/run.sh "Streamed answer rendered"
smoke parallel parallel/run.sh "Parallel document run" "speed-up"
smoke scan scan/run.sh "invoke read_document_text" "peak RSS, all the program's processes"

# `make bench` runs every bench/*/run.sh: one without a smoke run here would
# rot unseen.
for script in "$here"/*/run.sh; do
  script=${script#"$here/"}
  [[ " ${smoked[*]} " == *" $script "* ]] || failed+=("${script%/run.sh} (no smoke run: add it to bench/smoke.sh)")
done

if [ ${#failed[@]} -gt 0 ]; then
  printf 'bench smoke: failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
