#!/usr/bin/env bash
# Installs what building, running and testing Vellumbird need and is missing:
# Debian packages (through sudo when not root) and the npm packages of the
# front end and of the end-to-end tests (from their lock files).
set -euo pipefail
cd "$(dirname "$0")/.."

# One list per part of the system in scripts/packages/*.txt (# starts a comment).
mapfile -t debian_packages < <(sed 's/#.*//' scripts/packages/*.txt | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)

missing=()
for p in "${debian_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

command -v node >/dev/null && command -v npm >/dev/null || {
  echo "Node.js (20.19 or later) and npm are needed for the front end." >&2
  exit 1
}

# npm ci when the lock file changed since the last install.
for dir in ui tests/e2e; do
  stamp="$dir/node_modules/.installed-lock"
  if [ ! -f "$stamp" ] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
    echo "Installing npm packages in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$stamp"
  fi
done
