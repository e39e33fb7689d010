#!/usr/bin/env python3
"""Writes a PDF of many pages, for the scan benchmark and the end-to-end tests.

    make_pdf.py scan PAGES OUT.pdf    every page a picture (no text), as a
                                      scanner makes it: a small grey image,
                                      each page its own, drawn over the page
    make_pdf.py blank PAGES OUT.pdf   every page empty

Standard library only; the file is written in one pass with its cross-reference
table, so a hundred thousand pages take a second or two.
"""
import sys
import zlib

WIDTH, HEIGHT = 612, 792  # US Letter, in points
IMAGE_W, IMAGE_H = 170, 220


def page_image(n):
    # Grey paper with dark "lines of text" whose lengths change from page to
    # page, so that no two pages are the same picture.
    rows = []
    for y in range(IMAGE_H):
        line = bytearray(b"\xe6" * IMAGE_W)
        if 20 <= y < IMAGE_H - 20 and (y // 6) % 2 == 0:
            length = 30 + (n * 7 + y * 13) % (IMAGE_W - 50)
            line[15:15 + length] = b"\x40" * length
        rows.append(b"\x00" + bytes(line))
    return zlib.compress(b"".join(rows), 9)


def main():
    kind, pages, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    if kind not in ("scan", "blank") or pages < 1:
        sys.exit(__doc__)
    per_page = 3 if kind == "scan" else 1
    first_page = 3
    objects = {}
    kids = []
    for i in range(pages):
        number = first_page + i * per_page
        kids.append(f"{number} 0 R")
        if kind == "blank":
            objects[number] = f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {WIDTH} {HEIGHT}] >>".encode()
            continue
        content = f"q {WIDTH} 0 0 {HEIGHT} 0 0 cm /Im0 Do Q".encode()
        image = page_image(i)
        objects[number] = (
            f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {WIDTH} {HEIGHT}] "
            f"/Resources << /XObject << /Im0 {number + 2} 0 R >> >> /Contents {number + 1} 0 R >>"
        ).encode()
        objects[number + 1] = b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"
        objects[number + 2] = (
            b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
            b"/BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns %d >> "
            b"/Length %d >>\nstream\n" % (IMAGE_W, IMAGE_H, IMAGE_W, len(image)) + image + b"\nendstream"
        )
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objects[2] = f"<< /Type /Pages /Count {pages} /Kids [{' '.join(kids)}] >>".encode()

    count = max(objects) + 1
    offsets = [0] * count
    with open(out, "wb") as f:
        f.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        for number in range(1, count):
            offsets[number] = f.tell()
            f.write(b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n")
        xref = f.tell()
        f.write(b"xref\n0 %d\n0000000000 65535 f \n" % count)
        f.write(b"".join(b"%010d 00000 n \n" % offsets[n] for n in range(1, count)))
        f.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count, xref))


if __name__ == "__main__":
    main()
