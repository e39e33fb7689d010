#!/usr/bin/env bash
# Benchmarks of the document reader. Usage: bench/docs/run.sh /absolute/path/to/vellumbird
#
# Prints figures and ratios against peers measured in the same run; never
# fails on a figure (only on a missing tool or binary).
#   1. Text: a 300-page text PDF made here by Ghostscript, read through
#      `vellumbird invoke read_document_text` (the whole program, start-up
#      included: it loads the PDF engine, not the window's libraries) and in
#      process by vellumbird-docs-bench (the reader alone), beside `pdftotext`
#      on the same file (target: at least 1.0 of pdftotext's pages per second).
#   2. Images: a 30-page PDF of full-page JPEG scans (Ghostscript draws the
#      pages at 150 dpi, img2pdf wraps them), every page drawn 800 pixels
#      wide as the page asks for it (`vellumbird invoke -` with one
#      render_document_page call a page: PNG, base64), beside
#      `pdftoppm -png -scale-to-x 800 -scale-to-y -1` and
#      `mutool draw -w 800 -o out%d.png` (targets: at least 4 times
#      pdftoppm's pages per second and at least mutool's), with the sizes of
#      the pictures each one made.
#   3. Real manuals: PDFs of Debian's documentation (17 to 111 pages, one in
#      Chinese), taken from /usr/share/doc when installed, else fetched with
#      `apt-get download` and unpacked into the work folder (nothing is
#      kept): the reader's text beside `pdftotext`'s (text_quality.py: no
#      character lost, page furniture set apart, paragraphs) and the reader's
#      speed, through `vellumbird invoke` and in process, beside pdftotext's
#      as a whole process.
# Each figure is the median of RUNS timed runs after one warm-up run, every
# run a whole process, as a user or a script would start it; pages per
# second and ratios are by processor time, with the ratios by wall time
# beside them (the reader reads a document's pages on a few threads: on a
# machine with cores to spare its wall time is below its processor time).
set -euo pipefail

BIN=${1:?usage: bench/docs/run.sh /absolute/path/to/vellumbird}
BUILD=$(dirname "$BIN")
DOCS_BENCH="$BUILD/vellumbird-docs-bench"
for tool in "$BIN" "$DOCS_BENCH" "$BUILD/libpdfium.so"; do
  [ -e "$tool" ] || { echo "bench/docs: $tool is missing (build first)" >&2; exit 1; }
done
for tool in gs img2pdf pdftotext pdfinfo pdftoppm mutool python3; do
  command -v "$tool" >/dev/null || { echo "bench/docs: $tool is needed (scripts/install-deps.sh)" >&2; exit 1; }
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# BENCH_SMOKE=1: small documents and one run, a check that the benchmark
# runs and prints its figures (`make test`).
if [ "${BENCH_SMOKE:-0}" = 1 ]; then
  RUNS=${RUNS:-1} TEXT_PAGES=4 SCAN_PAGES=2
else
  RUNS=${RUNS:-5} TEXT_PAGES=300 SCAN_PAGES=30
fi

# --- the documents ---------------------------------------------------------
# 300 pages of 45 lines each, some hyphenated at the line end.
cat >"$WORK/text.ps" <<PS
/Helvetica findfont 10 scalefont setfont
/line (The reader joins the lines of a sentence that goes on over the line end, and hyph-) def
/next (enated words as well; this line ends the sentence.) def
1 1 $TEXT_PAGES {
  /n exch def
  72 740 moveto (Page ) show n 10 string cvs show
  0 1 43 { /k exch def 72 720 k 14 mul sub moveto k 2 mod 0 eq { line } { next } ifelse show } for
  showpage
} for
PS
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sPAPERSIZE=a4 -sOutputFile="$WORK/text.pdf" "$WORK/text.ps"

# 30 scanned pages: text and a photo-like shaded block on off-white paper,
# JPEG at 150 dpi, as a scanner writes them.
cat >"$WORK/scan.ps" <<PS
/Times-Roman findfont 11 scalefont setfont
0.96 0.95 0.92 setrgbcolor 0 0 595 842 rectfill
0.15 setgray
0 1 50 { 14 mul 780 exch sub 60 exch moveto
  (A scanned page has no text layer, so the reader draws it as a picture for the model.) show } for
0 1 99 { /i exch def i 100 div 0.5 0.8 setrgbcolor 360 i 2 mul add 60 2 180 rectfill } for
showpage
PS
for i in $(seq 1 $SCAN_PAGES); do
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=jpeg -dJPEGQ=85 -r150 -sPAPERSIZE=a4 \
    -sOutputFile="$WORK/scan-$(printf %02d "$i").jpg" "$WORK/scan.ps"
done
# Ghostscript embeds an ICC profile in each JPEG; scanners mostly write plain
# sRGB JPEGs, and a profile would send every peer down a different colour
# path (mutool here is built without ICC support), so the profiles go.
python3 - "$WORK"/scan-*.jpg <<'PY'
import sys
for name in sys.argv[1:]:
    data = open(name, "rb").read()
    out, i = bytearray(data[:2]), 2
    while data[i + 1] != 0xDA:  # the segments before the scan data
        end = i + 2 + int.from_bytes(data[i + 2:i + 4], "big")
        if not (data[i + 1] == 0xE2 and data[i + 4:i + 16] == b"ICC_PROFILE\0"):
            out += data[i:end]
        i = end
    open(name, "wb").write(out + data[i:])
PY
img2pdf -o "$WORK/scan.pdf" "$WORK"/scan-*.jpg

# --- timing ----------------------------------------------------------------
# "WALL CPU": median wall time and median processor time (user + system, all
# threads) in seconds of "$@" over RUNS runs, after one warm-up. The ratios
# use processor time, which other work on a shared machine disturbs least.
median_time() {
  "$@" >/dev/null 2>&1 || true
  local runs=()
  for _ in $(seq "$RUNS"); do
    runs+=("$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1 || true; } 2>&1 | tail -1)")
  done
  local wall cpu
  wall=$(printf '%s\n' "${runs[@]}" | awk '{ print $1 }' | sort -g | median)
  cpu=$(printf '%s\n' "${runs[@]}" | awk '{ print $2 + $3 }' | sort -g | median)
  echo "$wall $cpu"
}
median() { awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'; }

ours() { "$BIN" invoke read_document_text "{\"path\":\"$1\"}"; }
ours_to() { ours "$1" >"$2"; }
# Every page of a scan drawn, one call a page, as the page asks for them.
ours_pictures() {
  local page
  for page in $(seq "$SCAN_PAGES"); do
    printf '{"id":%d,"cmd":"render_document_page","args":{"path":"%s","page":%d}}\n' "$page" "$1" "$page"
  done | "$BIN" invoke -
}

rate() { awk -v p="$1" -v t="$2" 'BEGIN { printf "%.1f", p / t }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "== document reader (bench/docs), median of $RUNS runs"

# --- 1. text ---------------------------------------------------------------
read -r w_ours t_ours < <(median_time ours "$WORK/text.pdf")
read -r w_peer t_peer < <(median_time pdftotext "$WORK/text.pdf" "$WORK/peer.txt")
r_ours=$(rate $TEXT_PAGES "$t_ours")
r_peer=$(rate $TEXT_PAGES "$t_peer")
ours_to "$WORK/text.pdf" "$WORK/ours-text.out"
chars=$(python3 -c 'import json,sys
for l in open(sys.argv[1], encoding="utf-8"):
    if l.startswith("{\"answer\""): print(len(json.loads(l)["answer"]))' "$WORK/ours-text.out")
printf 'text, %d pages (%s KB):\n' $TEXT_PAGES "$(( $(stat -c %s "$WORK/text.pdf") / 1024 ))"
printf '  ours (invoke read_document_text)  cpu %7.3f s (wall %7.3f s)  %7s pages/s  %s characters\n' "$t_ours" "$w_ours" "$r_ours" "$chars"
read -r w_in t_in _ < <("$DOCS_BENCH" "$BUILD/libpdfium.so" "$WORK/text.pdf" "$RUNS")
printf '  ours in process (reader alone)    cpu %7.3f s (wall %7.3f s)  %7s pages/s\n' "$t_in" "$w_in" "$(rate $TEXT_PAGES "$t_in")"
printf '  pdftotext                         cpu %7.3f s (wall %7.3f s)  %7s pages/s  %s characters\n' "$t_peer" "$w_peer" "$r_peer" "$(wc -m <"$WORK/peer.txt")"
printf '  ratio ours/pdftotext (pages/s): %s whole program, %s in process   (target >= 1.0)\n' \
  "$(ratio "$r_ours" "$r_peer")" "$(ratio "$(rate $TEXT_PAGES "$t_in")" "$r_peer")"
printf '  ratio ours/pdftotext by wall time: %s whole program, %s in process\n' \
  "$(ratio "$w_peer" "$w_ours")" "$(ratio "$w_peer" "$w_in")"

# --- 2. images -------------------------------------------------------------
read -r w_ours t_ours < <(median_time ours_pictures "$WORK/scan.pdf")
mkdir -p "$WORK/ppm" "$WORK/mu"
read -r w_ppm t_ppm < <(median_time pdftoppm -png -scale-to-x 800 -scale-to-y -1 "$WORK/scan.pdf" "$WORK/ppm/page")
read -r w_mu t_mu < <(median_time mutool draw -q -w 800 -o "$WORK/mu/out%d.png" "$WORK/scan.pdf")
r_ours=$(rate $SCAN_PAGES "$t_ours")
r_ppm=$(rate $SCAN_PAGES "$t_ppm")
r_mu=$(rate $SCAN_PAGES "$t_mu")
ours_pictures "$WORK/scan.pdf" >"$WORK/ours-scan.out"
read -r our_pictures our_png our_answer our_size < <(python3 -c 'import base64,json,sys
pngs, answers = [], 0
for l in open(sys.argv[1], encoding="utf-8"):
    try:
        line = json.loads(l)
    except ValueError:
        continue
    if isinstance(line, dict) and "answer" in line:
        answers += len(line["answer"])
        pngs.append(base64.b64decode(line["answer"].split(",", 1)[1]))
w = int.from_bytes(pngs[0][16:20], "big"); h = int.from_bytes(pngs[0][20:24], "big")
print(len(pngs), sum(map(len, pngs)), answers, "%dx%d" % (w, h))' "$WORK/ours-scan.out")
kb() { awk -v b="$1" 'BEGIN { printf "%.0f", b / 1024 }'; }
ppm_bytes=$(cat "$WORK"/ppm/*.png | wc -c)
mu_bytes=$(cat "$WORK"/mu/*.png | wc -c)
printf 'images, %d scanned pages (%s KB of JPEG), drawn 800 pixels wide:\n' $SCAN_PAGES "$(kb "$(stat -c %s "$WORK/scan.pdf")")"
printf '  ours (invoke -, PNG + base64) cpu %7.3f s (wall %7.3f s)  %6s pages/s  %d pictures %s, PNG %s KB (%s KB a page), answer %s KB\n' \
  "$t_ours" "$w_ours" "$r_ours" "$our_pictures" "$our_size" "$(kb "$our_png")" "$(kb $((our_png / SCAN_PAGES)))" "$(kb "$our_answer")"
printf '  pdftoppm -png                cpu %7.3f s (wall %7.3f s)  %6s pages/s  PNG %s KB (%s KB a page)\n' \
  "$t_ppm" "$w_ppm" "$r_ppm" "$(kb "$ppm_bytes")" "$(kb $((ppm_bytes / SCAN_PAGES)))"
printf '  mutool draw                  cpu %7.3f s (wall %7.3f s)  %6s pages/s  PNG %s KB (%s KB a page)\n' \
  "$t_mu" "$w_mu" "$r_mu" "$(kb "$mu_bytes")" "$(kb $((mu_bytes / SCAN_PAGES)))"
printf '  ratio ours/pdftoppm (pages/s): %s whole program   (target >= 4)\n' "$(ratio "$r_ours" "$r_ppm")"
printf '  ratio ours/mutool   (pages/s): %s whole program   (target >= 1)\n' "$(ratio "$r_ours" "$r_mu")"

# --- 3. real manuals -------------------------------------------------------
# PACKAGE FILE: a manual of Debian's documentation, by the package that
# ships it and its path there.
MANUALS=(
  "shared-mime-info /usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"
  "zlib1g-dev /usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz"
  "libtasn1-doc /usr/share/doc/libtasn1-doc/libtasn1.pdf"
  "bzip2-doc /usr/share/doc/bzip2/manual.pdf.gz"
  "maint-guide-zh-cn /usr/share/doc/maint-guide-zh-cn/maint-guide.zh-cn.pdf"
  "gnucobol3 /usr/share/doc/gnucobol3/gnucobol.pdf.gz"
  "nettle-dev /usr/share/doc/nettle-dev/nettle.pdf.gz"
)
mkdir -p "$WORK/manuals" "$WORK/debs"
echo "real manuals (Debian documentation), the reader beside pdftotext:"
for entry in "${MANUALS[@]}"; do
  read -r package file <<<"$entry"
  source=$file
  if [ ! -e "$source" ]; then
    (cd "$WORK/debs" && apt-get download "$package" >/dev/null 2>&1) || {
      echo "  $package: not installed and not downloadable, skipped"
      continue
    }
    dpkg-deb -x "$WORK"/debs/"${package}"_*.deb "$WORK/debs/root"
    source="$WORK/debs/root$file"
    [ -e "$source" ] || { echo "  $package: $file is not in the package, skipped"; continue; }
  fi
  name=$(basename "$file" .gz)
  name=${name%.pdf}
  pdf="$WORK/manuals/$name.pdf"
  case $source in
    *.gz) gzip -dc "$source" >"$pdf" ;;
    *) cp "$source" "$pdf" ;;
  esac
  pages=$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
  "$DOCS_BENCH" "$BUILD/libpdfium.so" "$pdf" text >"$WORK/manuals/$name.ours"
  "$DOCS_BENCH" "$BUILD/libpdfium.so" "$pdf" furniture >"$WORK/manuals/$name.furniture"
  pdftotext "$pdf" "$WORK/manuals/$name.peer"
  python3 "$(dirname "$0")/text_quality.py" "$name ($pages pages)" "$WORK/manuals/$name.ours" \
    "$WORK/manuals/$name.furniture" "$WORK/manuals/$name.peer"
  read -r w_in t_in _ < <("$DOCS_BENCH" "$BUILD/libpdfium.so" "$pdf" "$RUNS")
  read -r w_ours t_ours < <(median_time ours "$pdf")
  read -r w_peer t_peer < <(median_time pdftotext "$pdf" "$WORK/peer.txt")
  printf '    speed: ours (invoke) cpu %.3f s (wall %.3f s), in process cpu %.3f s (wall %.3f s), pdftotext cpu %.3f s (wall %.3f s)\n' \
    "$t_ours" "$w_ours" "$t_in" "$w_in" "$t_peer" "$w_peer"
  printf '    ratio ours/pdftotext (pages/s): by processor time %s whole program, %s in process; by wall time %s whole program, %s in process\n' \
    "$(ratio "$t_peer" "$t_ours")" "$(ratio "$t_peer" "$t_in")" "$(ratio "$w_peer" "$w_ours")" "$(ratio "$w_peer" "$w_in")"
done
