#!/usr/bin/env bash
# Cold start to first paint and memory after load: the application beside a
# bare WebKitGTK window (bench/peer/bare_webview.c) showing the same page, in
# the same run, on a private Xvfb display. See bench/README.md.
#
#   bench/run.sh /absolute/path/to/vellumbird
#
# Environment: BENCH_RUNS (counted runs of each side, default 7),
# BENCH_WARMUP (uncounted runs of each side first, default 1),
# BENCH_SETTLE_MS (wait after first paint before reading memory, default 2000),
# BENCH_STABLE_MS (how long the content must stay unchanged, default 500),
# BENCH_DIST (the front end's built files, default ui/dist),
# BENCH_SMOKE=1 (one counted run of each side, no warm-up, short waits: a
# check that the benchmark runs and prints its table, as `make test` does).
#
# Prints figures and ratios; never fails on a figure. Exits non-zero only when
# the benchmark itself cannot run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
out="$here/out"

bin=${1:-}
if [ -z "$bin" ] || [ ! -x "$bin" ]; then
  echo "usage: bench/run.sh /absolute/path/to/vellumbird (an executable)" >&2
  exit 2
fi
case "$bin" in /*) ;; *) bin="$PWD/$bin" ;; esac
if [ "${BENCH_SMOKE:-0}" = 1 ]; then
  runs=${BENCH_RUNS:-1} warmup=${BENCH_WARMUP:-0} settle_ms=${BENCH_SETTLE_MS:-200} stable_ms=${BENCH_STABLE_MS:-200}
  # The peer's default compositing through a software OpenGL stack can take
  # tens of seconds to paint on a busy machine without a GPU; a smoke run's
  # figures are not read, so both sides draw without it.
  export WEBKIT_DISABLE_COMPOSITING_MODE=1
else
  runs=${BENCH_RUNS:-7} warmup=${BENCH_WARMUP:-1} settle_ms=${BENCH_SETTLE_MS:-2000} stable_ms=${BENCH_STABLE_MS:-500}
fi
dist=${BENCH_DIST:-$repo/ui/dist}
[ -f "$dist/index.html" ] || { echo "bench: no built front end at $dist (run make build)" >&2; exit 1; }

# ---------- what the benchmark needs ----------
missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v gcc >/dev/null || missing+=(gcc libc6-dev)
command -v pkg-config >/dev/null || missing+=(pkg-config)
command -v dbus-daemon >/dev/null || missing+=(dbus-daemon)
if command -v pkg-config >/dev/null; then
  pkg-config --exists x11 || missing+=(libx11-dev)
  pkg-config --exists xdamage || missing+=(libxdamage-dev)
  pkg-config --exists webkit2gtk-4.1 || missing+=(libwebkit2gtk-4.1-dev)
else
  missing+=(libx11-dev libxdamage-dev libwebkit2gtk-4.1-dev)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench: installing ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=(); elif command -v sudo >/dev/null; then sudo=(sudo); else
    echo "bench: need root or sudo to install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

mkdir -p "$out"
probe="$out/first_paint_probe"
peer="$out/bare_webview"
# shellcheck disable=SC2046
gcc -O2 -Wall -o "$probe" "$here/first_paint_probe.c" $(pkg-config --cflags --libs x11 xdamage)
# shellcheck disable=SC2046
gcc -O2 -Wall -o "$peer" "$here/peer/bare_webview.c" $(pkg-config --cflags --libs webkit2gtk-4.1)

# ---------- a private display and session bus; cleaning up whatever happens ----------
work=$(mktemp -d "${TMPDIR:-/tmp}/vellumbird-bench.XXXXXX")
xvfb_pid=""
bus_pid=""
probe_pid=""
cleanup() {
  local rc=$?
  set +e
  trap - EXIT INT TERM HUP
  if [ -n "$probe_pid" ]; then kill "$probe_pid" 2>/dev/null; wait "$probe_pid" 2>/dev/null; fi
  # The bus forked into its own process group, with the accessibility bus
  # and registry it activated: end the whole group.
  if [ -n "$bus_pid" ]; then kill -- "-$bus_pid" 2>/dev/null || kill "$bus_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# -br: a black root window, so a window that has not drawn yet is one colour.
Xvfb -displayfd 3 -screen 0 1280x800x24 -br -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
if [ ! -s "$work/display" ]; then
  echo "bench: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

# A desktop session has a session bus and a runtime directory. Without a bus
# GTK would autolaunch one on the first start (charging that run for it) and
# leave it running; this one is private to the benchmark and ended with it.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset DBUS_SESSION_BUS_ADDRESS
session_bus="none (dbus-daemon not found)"
if command -v dbus-daemon >/dev/null; then
  dbus-daemon --session --fork --nopidfile --print-address=5 --print-pid=6 5>"$work/bus.address" 6>"$work/bus.pid"
  bus_pid=$(head -n1 "$work/bus.pid")
  export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus.address")"
  session_bus="private dbus-daemon"
fi

# ---------- one run of one side ----------
# run_side NAME INDEX: appends "NAME INDEX key=value..." to $work/raw; the
# side's last good run leaves its window image and process list in $out.
run_side() {
  local side=$1 index=$2 cmd
  if [ "$side" = ours ]; then cmd=("$bin"); else cmd=("$peer" "$dist"); fi
  local home="$work/home.$side.$index"
  mkdir -p "$home/data" "$home/cache" "$home/config"
  XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
    "$probe" --title Vellumbird --stable-ms "$stable_ms" --settle-ms "$settle_ms" \
    --snapshot "$work/frame.$side.ppm" --tree "$work/tree.$side" -- "${cmd[@]}" \
    >"$work/line" 2>>"$work/$side.stderr" &
  probe_pid=$!
  local rc=0
  wait "$probe_pid" || rc=$?
  probe_pid=""
  rm -rf "$home"
  if [ "$rc" -eq 0 ] && [ -s "$work/line" ]; then
    echo "$side $index $(cat "$work/line")" >>"$work/raw"
    mv "$work/frame.$side.ppm" "$out/frame-$side.ppm"
    mv "$work/tree.$side" "$out/processes-$side.txt"
  else
    echo "$side $index failed rc=$rc" >>"$work/raw"
    echo "bench: $side run $index failed (probe exit $rc)" >&2
  fi
}

: >"$work/raw"
rm -f "$out/frame-ours.ppm" "$out/frame-peer.ppm"
echo "bench: display $DISPLAY, $warmup warm-up and $runs counted runs of each side, alternating"
for ((i = 1; i <= warmup; i++)); do
  run_side ours "w$i"
  run_side peer "w$i"
done
for ((i = 1; i <= runs; i++)); do
  run_side ours "$i"
  run_side peer "$i"
done

# ---------- the table ----------
webkit_version=$(pkg-config --modversion webkit2gtk-4.1)
if [ -e /dev/dri/renderD128 ]; then render_node=present; else render_node=absent; fi
frames="not compared (a side had no good run)"
if [ -f "$out/frame-ours.ppm" ] && [ -f "$out/frame-peer.ppm" ]; then
  pct=$("$probe" --compare "$out/frame-ours.ppm" "$out/frame-peer.ppm" | sed -n 's/.*differing_pct=\([0-9.]*\).*/\1/p')
  frames="${pct}% of pixels differ between ours and the peer"
  # More than 1% of pixels apart is not font hinting: the screens differ.
  if awk -v p="$pct" 'BEGIN { exit !(p > 1) }'; then
    frames="$frames
WARNING: the two windows do not show the same screen (see bench/out/frame-ours.ppm and
         frame-peer.ppm), so the figures do not compare like with like"
  fi
fi

{
  echo "Vellumbird start-up and memory beside a bare WebKitGTK window showing the same page"
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')   machine: $(nproc) cores, $(free -m | awk '/^Mem:/ {print $2}') MiB"
  echo "WebKitGTK $webkit_version, Xvfb 1280x800x24, session bus: $session_bus"
  echo "runs: $runs counted of each side (+$warmup warm-up), alternating ours/peer"
  echo "ours: $bin"
  echo "peer: bare_webview (default WebKitSettings) serving $dist"
  echo "note: ours turns hardware acceleration off when there is no /dev/dri/renderD128 (here: $render_node);"
  echo "      the peer keeps WebKitGTK's default policy."
  echo
  awk '
    function sort(a, n,   i, j, t) { for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j-1] > a[j]; j--) { t = a[j]; a[j] = a[j-1]; a[j-1] = t } }
    function median(a, n) { return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    function stat(side, key,   n, i, v) {
      n = count[side, key]; if (!n) return ""
      for (i = 1; i <= n; i++) v[i] = val[side, key, i]
      sort(v, n); med[side, key] = median(v, n)
      return sprintf(fmt[key] " / " fmt[key] " / " fmt[key], v[1], med[side, key], v[n])
    }
    function ratio(key) { return (med["peer", key] > 0 && med["ours", key] != "") ? sprintf("%.2f", med["ours", key] / med["peer", key]) : "n/a" }
    BEGIN {
      split("first_paint_ms content_ms window_ms pss_mib uss_mib rss_mib procs", keys, " ")
      label["first_paint_ms"] = "first paint (ms)"
      label["content_ms"] = "  first non-blank frame (ms)"
      label["window_ms"] = "  window mapped (ms)"
      label["pss_mib"] = "PSS, process tree (MiB)"
      label["uss_mib"] = "  private (USS), tree (MiB)"
      label["rss_mib"] = "RSS, process tree (MiB)"
      label["procs"] = "processes in the tree"
      fmt["first_paint_ms"] = fmt["content_ms"] = fmt["window_ms"] = "%.0f"
      fmt["pss_mib"] = fmt["uss_mib"] = fmt["rss_mib"] = "%.1f"; fmt["procs"] = "%d"
    }
    $2 ~ /^w/ { next }                         # warm-up runs are not counted
    $3 ~ /^failed/ { failed[$1]++; next }
    {
      for (f = 3; f <= NF; f++) {
        split($f, kv, "="); k = kv[1]; x = kv[2] + 0
        if (k == "pss_kib") { k = "pss_mib"; x /= 1024 }
        if (k == "rss_kib") { k = "rss_mib"; x /= 1024 }
        if (k == "uss_kib") { k = "uss_mib"; x /= 1024 }
        if (k == "others_sharing_webkit" && x > others) others = x
        if (!(k in fmt)) continue
        val[$1, k, ++count[$1, k]] = x
      }
    }
    END {
      printf "%-30s %-24s %-24s %s\n", "figure", "ours min/median/max", "peer min/median/max", "ours/peer (medians)"
      for (i = 1; i <= 7; i++) {
        k = keys[i]; o = stat("ours", k); p = stat("peer", k)
        printf "%-30s %-24s %-24s %s\n", label[k], (o == "" ? "n/a" : o), (p == "" ? "n/a" : p), ratio(k)
      }
      if (failed["ours"] || failed["peer"]) printf "failed runs: ours %d, peer %d\n", failed["ours"], failed["peer"]
      if (others > 0) {
        printf "note: up to %d processes outside the measured trees mapped libwebkit2gtk while memory was read;\n", others
        print  "      they share its pages, which lowers PSS below what an otherwise idle machine shows (USS and RSS are unaffected)"
      }
      print ""
      print "targets (reported, never enforced):"
      r = ratio("first_paint_ms"); printf "  first paint ratio <= 1.20:   %-6s %s\n", r, (r == "n/a" ? "n/a" : (r + 0 <= 1.2 ? "met" : "NOT met"))
      r = ratio("pss_mib");        printf "  PSS ratio <= 1.20:           %-6s %s\n", r, (r == "n/a" ? "n/a" : (r + 0 <= 1.2 ? "met" : "NOT met"))
      if (med["ours", "pss_mib"] != "")
        printf "  ours PSS < 200 MiB:          %-6.1f %s\n", med["ours", "pss_mib"], (med["ours", "pss_mib"] < 200 ? "met" : "NOT met")
      else print "  ours PSS < 200 MiB:          n/a"
    }' "$work/raw"
  echo
  echo "memory is read ${settle_ms} ms after first paint; final frames: $frames"
  echo
  for side in ours peer; do
    if [ -f "$out/processes-$side.txt" ]; then
      echo "$side, processes in the last counted run (pid ppid name rss pss uss):"
      sed 's/^/  /' "$out/processes-$side.txt"
    fi
  done
  echo
  echo "raw runs:"
  sed 's/^/  /' "$work/raw"
} | tee "$out/results.txt"

for side in ours peer; do
  if [ -s "$work/$side.stderr" ]; then
    cp "$work/$side.stderr" "$out/stderr-$side.txt"
    echo "($side printed on stderr: see bench/out/stderr-$side.txt)"
  else
    rm -f "$out/stderr-$side.txt"
  fi
done

# The benchmark ran when each side has at least one good counted run.
for side in ours peer; do
  if ! grep -q "^$side [0-9]* window_ms=" "$work/raw"; then
    echo "bench: no good run of $side: the benchmark could not run" >&2
    exit 1
  fi
done
exit 0
