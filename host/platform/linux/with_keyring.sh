#!/usr/bin/env bash
# Runs a test inside a private session bus with a Secret Service of its own
# (gnome-keyring, with a fresh login keyring unlocked by a throwaway password)
# in a temporary home, so the user's own keyring is never touched.
# Exits 77 (skipped) when the tools are missing.
set -euo pipefail
for tool in dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
unset DISPLAY WAYLAND_DISPLAY
exec dbus-run-session -- bash -c '
  printf "vellumbird-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' keyring "$@"
