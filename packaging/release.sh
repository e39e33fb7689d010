#!/usr/bin/env bash
# release.sh BUILD-DIR OUT-DIR: lays out a release as the release server
# serves it: the Debian package, the screenshots the AppStream metadata
# names, and version.json, the manifest the About page's update check reads,
# with this system's platform key ("linux-" and the processor's name, as the
# program reports them) pointing at the package. Another platform's entry of
# the same version in an existing manifest is kept.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: release.sh BUILD-DIR OUT-DIR}
out=${2:?usage: release.sh BUILD-DIR OUT-DIR}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
base=$(sed -n 's/^VELLUMBIRD_RELEASE_BASE:[A-Z]*=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="vellumbird_${version}_$arch.deb"
[ -f "$build/$deb" ] || { echo "release: no package $build/$deb (make package builds it)" >&2; exit 1; }
case $arch in
  amd64) machine=x86_64 ;;
  arm64) machine=aarch64 ;;
  i386) machine=x86 ;;
  *) machine=$arch ;;
esac

mkdir -p "$out/screenshots"
cp "$build/$deb" "$out/"
cp "$here"/screenshots/*.png "$out/screenshots/"
# The notes: the changelog entry's lines, without the bullets' indentation.
notes=$(sed -n 's/^  //p' "$build/packaging/changelog")
/usr/bin/python3 - "$out/version.json" "$version" "$notes" "linux-$machine" "$base" "$deb" <<'PY'
import json, os, sys
path, version, notes, key, base, filename = sys.argv[1:]
manifest = {}
if os.path.exists(path):
    with open(path, encoding="utf-8") as f:
        manifest = json.load(f)
platforms = manifest.get("platforms", {}) if manifest.get("version") == version else {}
platforms[key] = {"url": base + filename, "filename": filename}
manifest = {"version": version, "notes": notes, "platforms": platforms}
with open(path + ".new", "w", encoding="utf-8") as f:
    json.dump(manifest, f, ensure_ascii=False, indent=2)
    f.write("\n")
os.replace(path + ".new", path)
PY
echo "release: $out/version.json names $deb for linux-$machine"
