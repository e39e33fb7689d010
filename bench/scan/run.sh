#!/usr/bin/env bash
# Scanned PDFs in bounded memory. Usage: bench/scan/run.sh /absolute/path/to/vellumbird
#
#   1. The host alone (`vellumbird invoke`): reading a 2,000-page scan (pages
#      named, none drawn) and drawing one of its pages, beside pdftotext
#      reading the same file, for a small scan (make_pdf.py) and for one as a
#      scanner at 300 dpi writes it (black and white, CCITT G4, ~80 KB a
#      page: a file of ~160 MB, which the reader must not take into memory);
#      then a 100,000-page blank PDF, loaded or refused. Wall time and peak
#      RSS of each.
#   2. The real window (scan_bench.mjs), for each of the two scans: the scan
#      imported, the time to its first card and first page picture, then a
#      run over its first blocks with the peak RSS of all the program's
#      processes (target: under 600 MB).
# Prints figures; never fails on one, only when the benchmark cannot run.
# BENCH_SMOKE=1: 40 and 2,000 pages, a check that it runs and prints.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$(dirname "$here")")
BIN=${1:?usage: bench/scan/run.sh /absolute/path/to/vellumbird}
case "$BIN" in /*) ;; *) BIN="$PWD/$BIN" ;; esac
for tool in python3 pdftotext gs img2pdf node Xvfb WebKitWebDriver; do
  command -v "$tool" >/dev/null || { echo "bench/scan: $tool is needed" >&2; exit 1; }
done
[ -x "$BIN" ] || { echo "bench/scan: $BIN is missing (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench/scan: /usr/bin/time is needed" >&2; exit 1; }
if [ ! -d "$repo/tests/e2e/node_modules/selenium-webdriver" ]; then
  (cd "$repo/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)
fi

if [ "${BENCH_SMOKE:-0}" = 1 ]; then SCAN_PAGES=40 BLANK_PAGES=2000; else SCAN_PAGES=2000 BLANK_PAGES=100000; fi
export BENCH_SMOKE
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
python3 "$here/make_pdf.py" scan "$SCAN_PAGES" "$WORK/scan.pdf"
python3 "$here/make_pdf.py" blank "$BLANK_PAGES" "$WORK/blank.pdf"
# The 300 dpi scan: one page of text drawn by Ghostscript as a G4 TIFF, which
# img2pdf embeds as it is, once per page.
cat >"$WORK/page.ps" <<'PS'
/Times-Roman findfont 11 scalefont setfont
0 1 50 { 14 mul 780 exch sub 60 exch moveto
  (A scanned page has no text layer, so the reader draws it as a picture for the model.) show } for
showpage
PS
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=tiffg4 -r300 -sPAPERSIZE=a4 -sOutputFile="$WORK/page.tif" "$WORK/page.ps"
pages=()
for _ in $(seq "$SCAN_PAGES"); do pages+=("$WORK/page.tif"); done
img2pdf -o "$WORK/scan300.pdf" "${pages[@]}"
kb() { echo $(( $(stat -c %s "$1") / 1024 )); }

# measure NAME CMD...: wall seconds and peak RSS (MB) of CMD and the start of
# its last output line (its answer or its failure).
measure() {
  local name=$1 status=0
  shift
  /usr/bin/time -f '%e %M' -o "$WORK/time" "$@" >"$WORK/out" 2>/dev/null || status=$?
  # A command that fails has time's note on its first line; the figures are last.
  read -r wall rss < <(tail -n 1 "$WORK/time")
  printf '  %-40s wall %6.2f s  peak RSS %5d MB  %s\n' "$name" "$wall" $((rss / 1024)) \
    "$(tail -n 1 "$WORK/out" | cut -c1-110)"
}

# scan_figures TITLE FILE: the scan read and its last page drawn, beside pdftotext.
scan_figures() {
  printf ' %d-page %s (%s KB):\n' "$SCAN_PAGES" "$1" "$(kb "$2")"
  measure "ours: invoke read_document_text" "$BIN" invoke read_document_text "{\"path\":\"$2\"}"
  measure "ours: invoke render_document_page (p. $SCAN_PAGES)" \
    "$BIN" invoke render_document_page "{\"path\":\"$2\",\"page\":$SCAN_PAGES}"
  measure "pdftotext (peer)" pdftotext "$2" "$WORK/peer.txt"
}

echo "Scanned PDFs, host alone (bench/scan)"
scan_figures "scan" "$WORK/scan.pdf"
scan_figures "scan at 300 dpi" "$WORK/scan300.pdf"
printf ' %d-page blank PDF (%s KB):\n' "$BLANK_PAGES" "$(kb "$WORK/blank.pdf")"
measure "ours: invoke read_document_text" "$BIN" invoke read_document_text "{\"path\":\"$WORK/blank.pdf\"}"
measure "pdftotext (peer)" pdftotext "$WORK/blank.pdf" "$WORK/peer.txt"

mkdir -p "$repo/bench/out"
{
  VELLUMBIRD_BIN="$BIN" node "$here/scan_bench.mjs" "$WORK/scan.pdf" "$SCAN_PAGES" "small pictures"
  VELLUMBIRD_BIN="$BIN" node "$here/scan_bench.mjs" "$WORK/scan300.pdf" "$SCAN_PAGES" "300 dpi, G4"
} | tee "$repo/bench/out/scan-results.txt"
