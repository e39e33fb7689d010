#!/usr/bin/env bash
# Formats the tracked C and C++ sources with clang-format and the committed
# .clang-format; with --check, changes nothing and fails (exit 1) naming the
# files that are not formatted.
#   scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
command -v "$clang_format" >/dev/null || {
  echo "format.sh: $clang_format not found (Debian package clang-format)" >&2
  exit 2
}
mapfile -t files < <(git ls-files -- '*.cc' '*.h' '*.c' ':!:ui/**' ':!:**/node_modules/**')
if [ "${1:-}" = "--check" ]; then
  unformatted=()
  for f in "${files[@]}"; do
    "$clang_format" --dry-run -Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
  done
  if ((${#unformatted[@]})); then
    printf 'not formatted (scripts/format.sh fixes them):\n' >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
  fi
  exit 0
fi
"$clang_format" -i "${files[@]}"
