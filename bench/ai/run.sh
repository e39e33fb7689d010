#!/usr/bin/env bash
# Benchmarks of the AI client. Usage: bench/ai/run.sh /absolute/path/to/vellumbird
#
# Prints figures and ratios against peers measured in the same run; never
# fails on a figure (only on a missing tool or binary).
#   1. Event throughput: 20,000 pieces streamed as fast as the scripted server
#      can send them, delivered as events by `vellumbird invoke`, beside
#      `curl -N` reading the same stream (target: at least 0.8 of curl's rate).
#      Beside it, the client alone in process (events counted, not printed)
#      against a bare libcurl transfer, which separates the client's cost from
#      the command line's start-up and printing.
#   2. Event latency: server's write of a line -> event emitted (target:
#      median <= 1 ms, p99 <= 5 ms), beside a bare libcurl transfer.
#   3. Stop latency while waiting for the head and while the stream is idle
#      (target: median <= 20 ms).
#   Beside the throughput, the command line's start-up against curl's
#   (target: at most 1.5 times).
set -euo pipefail

BIN=${1:?usage: bench/ai/run.sh /absolute/path/to/vellumbird}
BUILD=$(dirname "$BIN")
SERVER="$BUILD/scripted-ai-server"
AI_BENCH="$BUILD/vellumbird-ai-bench"
for tool in "$BIN" "$SERVER" "$AI_BENCH"; do
  [ -x "$tool" ] || { echo "bench/ai: $tool is missing (build first)" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "bench/ai: curl is needed" >&2; exit 1; }
command -v node >/dev/null || { echo "bench/ai: node is needed" >&2; exit 1; }

WORK=$(mktemp -d)
SERVER_PID=
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# BENCH_SMOKE=1: a few pieces and one run of each measurement, a check that
# the benchmark runs and prints its figures (`make test`).
if [ "${BENCH_SMOKE:-0}" = 1 ]; then PIECES=500 RUNS=1; else PIECES=20000 RUNS=10; fi
export BENCH_SMOKE
node -e '
  const n = Number(process.argv[1]);
  const pieces = Array.from({ length: n }, (_, i) => "piece " + i);
  process.stdout.write(JSON.stringify({ routes: {
    "/v1/chat/completions": { pieces, done: true },
    "/empty/v1/chat/completions": { pieces: [], done: true },
  } }));' "$PIECES" >"$WORK/scenario.json"

"$SERVER" --scenario "$WORK/scenario.json" >"$WORK/server.out" &
SERVER_PID=$!
for _ in $(seq 100); do [ -s "$WORK/server.out" ] && break; sleep 0.05; done
URL=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).url)' "$WORK/server.out")

args() { printf '{"endpoint":"%s","payload":{"model":"m","prompt":"p","stream":true}}' "$1"; }
BODY='{"messages":[{"content":"p","role":"user"}],"model":"m","stream":true}'

# Median wall time in seconds of running "$@" RUNS times (after one warm-up).
median_time() {
  "$@" >/dev/null 2>&1 || true
  local times=()
  for _ in $(seq "$RUNS"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=("$(( end - start ))")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "%.6f\n", a[int((NR + 1) / 2)] / 1e9 }'
}

ours() { "$BIN" invoke stream_ai_completion "$(args "$1")"; }
peer() { curl -sN -X POST -H 'Content-Type: application/json' -d "$BODY" "$1/v1/chat/completions"; }

delivered=$(ours "$URL" | grep -c '"event":"ai_response"' || true)
received=$(peer "$URL" | grep -c '^data: {' || true)

ours_full=$(median_time ours "$URL")
ours_empty=$(median_time ours "$URL/empty")
peer_full=$(median_time peer "$URL")
peer_empty=$(median_time peer "$URL/empty")

echo "AI client benchmarks ($(date -u +%Y-%m-%dT%H:%MZ), $(nproc) CPUs)"
echo
echo "Event throughput: $PIECES pieces as fast as the server sends them, median of $RUNS runs"
awk -v n="$PIECES" -v of="$ours_full" -v oe="$ours_empty" -v pf="$peer_full" -v pe="$peer_empty" \
    -v od="$delivered" -v pr="$received" 'BEGIN {
  printf "  %-40s %8.1f ms whole run, %8.1f ms without pieces (%s of %d pieces delivered)\n", "vellumbird invoke (events on stdout)", of * 1000, oe * 1000, od, n
  printf "  %-40s %8.1f ms whole run, %8.1f ms without pieces (%s of %d lines received)\n", "peer: curl -N", pf * 1000, pe * 1000, pr, n
  orate = n / of; prate = n / pf
  printf "  whole run:          vellumbird %9.0f pieces/s, curl %9.0f pieces/s, ratio %.2f (target >= 0.8)\n", orate, prate, orate / prate
  if (of > oe && pf > pe) {
    onet = n / (of - oe); pnet = n / (pf - pe)
    printf "  start-up taken off: vellumbird %9.0f pieces/s, curl %9.0f pieces/s, ratio %.2f\n", onet, pnet, onet / pnet
  }
}'

# Start-up of the command line beside curl's: a call that needs no network
# and no document, so the figure is loading and starting the program.
startup_ours=$(median_time "$BIN" invoke detect_lang_command '{"text":"hello world"}')
startup_peer=$(median_time curl -s file:///dev/null)
awk -v o="$startup_ours" -v p="$startup_peer" -v n="$RUNS" 'BEGIN {
  printf "Start-up, median of %d runs: vellumbird invoke detect_lang_command %.1f ms, curl file:///dev/null %.1f ms, ratio %.2f (target <= 1.5)\n", n, o * 1000, p * 1000, o / p
}'
"$AI_BENCH" throughput
echo
"$AI_BENCH" latency
echo
"$AI_BENCH" stop
