#!/usr/bin/env bash
# Runs every fuzz target built in BUILD_DIR (tests/fuzz/CMakeLists.txt):
# first the kept crash inputs of regressions/TARGET/ (each must now pass),
# then SECONDS of fuzzing from the committed seeds in corpus/TARGET/ and the
# inputs earlier runs in BUILD_DIR found. New crash inputs are written to
# BUILD_DIR/crashes/; the run fails when any target fails.
#   tests/fuzz/run.sh BUILD_DIR SECONDS
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
seconds="${2:?seconds per target}"

# Seeds from outside corpus/: the committed test PDFs.
declare -A extra_seeds=([pdf_load]="$root/tests/fixtures/pdf")
# JSON-fed targets get the JSON dictionary.
declare -A dictionary=([stream_line]=1 [binding]=1 [bridge_message]=1)

# fontconfig's own caches are not the engine's leaks; stacks with names.
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
symbolizer="$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)"
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-$symbolizer}"

failed=()
mkdir -p "$build/crashes" "$build/logs"
while read -r target; do
  [ -n "$target" ] || continue
  fuzzer="$build/$target"
  log="$build/logs/$target.log"
  options=(-timeout=20 -rss_limit_mb=2048 -print_final_stats=0)
  [ -n "${dictionary[$target]:-}" ] && options+=("-dict=$here/json.dict")

  : >"$log"
  mapfile -t kept < <(find "$here/regressions/$target" -type f 2>/dev/null | sort)
  if ((${#kept[@]})) && ! "$fuzzer" "${options[@]}" "${kept[@]}" >"$log" 2>&1; then
    echo "fuzz $target: a kept crash input fails again"
    tail -n 40 "$log"
    failed+=("$target")
    continue
  fi

  found="$build/corpus/$target"
  mkdir -p "$found"
  # A target whose seeds all live outside corpus/ has no folder there (git keeps no empty folder).
  seeds=()
  [ -d "$here/corpus/$target" ] && seeds+=("$here/corpus/$target")
  [ -n "${extra_seeds[$target]:-}" ] && seeds+=("${extra_seeds[$target]}")
  start=$SECONDS
  if "$fuzzer" "${options[@]}" -max_total_time="$seconds" -artifact_prefix="$build/crashes/$target-" \
       "$found" "${seeds[@]}" >>"$log" 2>&1; then
    runs=$(grep -o 'Done [0-9]* runs' "$log" | tail -n 1 | tr -dc 0-9)
    echo "fuzz $target: ${#kept[@]} kept inputs pass, ${runs:-?} runs in $((SECONDS - start)) s, corpus $(find "$found" -type f | wc -l) inputs"
  else
    echo "fuzz $target: FAILED (log: $log)"
    grep -E 'ERROR|SUMMARY|property broken|Test unit written' "$log" | head -n 10
    echo "Fix the fault, then keep the input: copy it to tests/fuzz/regressions/$target/."
    failed+=("$target")
  fi
done <"$build/targets.txt"

if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]}"
  exit 1
fi
