#!/usr/bin/env bash
# make-screenshots.sh BINARY: the screenshots the AppStream metadata and the
# README show (packaging/screenshots/), taken of the running program on a
# virtual display of its own with empty settings. Run when the interface
# changes; the PNGs are committed.
set -euo pipefail
if [ "${1:-}" != --on-display ]; then
  exec env -u DISPLAY "$(dirname "$0")/../scripts/with-display.sh" "$0" --on-display "$@"
fi
bin=$(realpath "$2")
shots=$(cd "$(dirname "$0")" && pwd)/screenshots
mkdir -p "$shots"
home=$(mktemp -d)
trap 'kill $app 2>/dev/null; rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" NO_AT_BRIDGE=1
"$bin" >"$home/app.log" 2>&1 &
app=$!
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Vellumbird$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { cat "$home/app.log" >&2; exit 1; }
grab() { sleep 3; /usr/bin/python3 "$shots/../grab-window.py" "$window" "$shots/$1"; }

# The text workspace with a paragraph to translate (the source pane).
sleep 3
xdotool mousemove --window "$window" 400 200 click 1
xdotool type --delay 5 "The parties agree to keep the terms of this agreement confidential and to use them only for the purposes set out in Section 2."
grab text-workspace.png
# The document workspace (the second tab of the title bar).
xdotool mousemove --window "$window" 525 24 click 1
grab document-workspace.png
