#!/usr/bin/env bash
# test-package.sh BUILD-DIR: the Debian package as a user's machine meets it.
# lintian reports no error; the desktop entry and the AppStream metadata
# validate; the package's dependencies name the fonts; unpacked into a
# throwaway root, the program started by the desktop entry's Exec command
# shows its window on a virtual display of its own, `vellumbird invoke`
# answers without loading GTK or WebKitGTK and reads a PDF with the engine
# loaded from the package's private folder, and
# the release step's version.json points this system's key at the package.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: test-package.sh BUILD-DIR}" && pwd)
fail() { echo "test-package: $*" >&2; exit 1; }
started=$SECONDS

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/vellumbird_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb (make package builds it)"
app_id=app.vellumbird.Vellumbird

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

echo "lintian $(basename "$deb")"
lintian --fail-on error --info "$deb" || fail "lintian reports errors"

dpkg-deb -x "$deb" "$root/fs"
desktop="$root/fs/usr/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$root/fs/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the AppStream metadata does not validate"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in fonts-noto-cjk fonts-noto-color-emoji libgtk-3-0 libwebkit2gtk-4.1-0 libpoppler-glib8; do
  [[ ",$depends," =~ [,\ ]$needed[\ ,] ]] || fail "Depends lacks $needed: $depends"
done
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 22 24 32 48 64 128; do
  file "$root/fs/usr/share/icons/hicolor/${size}x$size/apps/$icon.png" | grep -q "$size x $size" ||
    fail "no ${size}x$size icon named $icon"
done
man -l "$root/fs/usr/share/man/man1/vellumbird.1.gz" 2>/dev/null | grep -q "vellumbird invoke" ||
  fail "the man page does not describe vellumbird invoke"

# The release step's manifest names this package for this system's key.
"$here/release.sh" "$build" "$root/release" >/dev/null
cmp -s "$deb" "$root/release/$(basename "$deb")" || fail "the release holds another package"
/usr/bin/python3 - "$root/release/version.json" "$version" "$(basename "$deb")" <<'PY' || fail "version.json is wrong"
import json, platform, sys
manifest = json.load(open(sys.argv[1], encoding="utf-8"))
build = manifest["platforms"]["linux-" + platform.machine()]
assert manifest["version"] == sys.argv[2], manifest
assert build["filename"] == sys.argv[3] and build["url"].endswith("/" + sys.argv[3]), build
PY

# The program's own folders, so nothing the user keeps is read or written.
export HOME="$root/home" XDG_CONFIG_HOME="$root/home/config" XDG_DATA_HOME="$root/home/data"
export XDG_CACHE_HOME="$root/home/cache" NO_AT_BRIDGE=1
mkdir -p "$HOME"
unset LD_LIBRARY_PATH

# The command line: the answer without the window's libraries (GTK and
# WebKitGTK are the window program's alone), and the engine bound from the
# private folder when a document is read.
engine=$(find "$root/fs/usr/lib" -path "*/vellumbird/libpdfium.so")
[ -n "$engine" ] || fail "no PDF engine in a private folder of /usr/lib"
[ -x "$root/fs/usr/libexec/vellumbird/vellumbird-window" ] || fail "no window program in /usr/libexec/vellumbird"
out=$(LD_DEBUG=files LD_DEBUG_OUTPUT="$root/ld" "$root/fs/usr/bin/vellumbird" invoke detect_lang_command \
  '{"text":"Bonjour tout le monde"}') || fail "vellumbird invoke failed: $out"
grep -qx '{"answer":"fr"}' <<<"$out" || fail "vellumbird invoke answered: $out"
if grep -hE 'calling init: .*lib(gtk-3|webkit2gtk)' "$root"/ld.*; then
  fail "vellumbird invoke loaded the window's libraries"
fi
rm -f "$root"/ld.*
pdf="$here/../tests/fixtures/pdf/$(cd "$here/../tests/fixtures/pdf" && ls ./*.pdf | head -n1)"
out=$(LD_DEBUG=files LD_DEBUG_OUTPUT="$root/ld" "$root/fs/usr/bin/vellumbird" invoke read_document_text \
  "{\"path\":\"$pdf\"}") || fail "vellumbird invoke read_document_text failed: $out"
loaded=$(sed -n 's/.*calling init: \(.*libpdfium\.so\)$/\1/p' "$root"/ld.* | head -n1)
[ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$engine")" ] ||
  fail "the PDF engine was loaded from '$loaded', not $engine"

# The window, started as the menu starts it: the Exec command (without its
# field codes) through PATH. DISPLAY is dropped so the check never draws on
# the user's own desktop, and the session bus is one of its own, so a copy
# the user runs does not take the launch over (one copy per session).
command=$(sed -n 's/^Exec=//p' "$desktop" | sed 's/ *%[fFuUick]//g')
read -r -a argv <<<"$command"
env -u DISPLAY PATH="$root/fs/usr/bin:$PATH" dbus-run-session -- "$here/../scripts/with-display.sh" bash -c '
  "$@" >"'"$root"'/app.log" 2>&1 &
  app=$!
  for _ in $(seq 200); do
    if xdotool search --onlyvisible --name "^Vellumbird\$" >/dev/null 2>&1; then
      kill $app; wait $app 2>/dev/null; exit 0
    fi
    kill -0 $app 2>/dev/null || break
    sleep 0.1
  done
  kill $app 2>/dev/null
  echo "test-package: no Vellumbird window appeared; the program wrote:" >&2
  cat "'"$root"'/app.log" >&2
  exit 1' bash "${argv[@]}" >/dev/null
echo "test-package: $(basename "$deb") passed in $((SECONDS - started)) s"
