#!/usr/bin/env python3
"""How the reader's text of a PDF compares with pdftotext's.

Usage: text_quality.py NAME OURS.txt FURNITURE.txt PEER.txt

Prints one line per document:
  - lost: characters (not white space) of pdftotext's text that are neither in
    our text nor in the furniture we set apart, as a multiset; hyphens are
    counted apart (both join a word hyphenated over a line end, each by its
    own rule), so "lost" should be 0;
  - page numbers: those we set apart, and the lines holding only a number
    left in our text and in pdftotext's (tables of contents and numbered
    tables keep some); furniture: all the lines we set apart;
  - paragraphs: blocks between blank lines, ours and pdftotext's, and the
    share of ours longer than 80 characters that end at a sentence end (a
    paragraph cut mid-sentence ends elsewhere).
"""
import collections
import re
import sys

name, ours_path, furniture_path, peer_path = sys.argv[1:5]
ours = open(ours_path, encoding="utf-8").read()
peer = open(peer_path, encoding="utf-8").read().replace("\f", "\n")
furniture = [line.split("\t", 1)[1] for line in open(furniture_path, encoding="utf-8").read().splitlines()]


def glyphs(text):
    return collections.Counter(c for c in text if not c.isspace())


have = glyphs(ours) + glyphs("".join(furniture))
want = glyphs(peer)
lost = want - have
hyphens = lost.pop("-", 0)
lost_total = sum(lost.values())
lost_sample = "".join(c * n for c, n in lost.most_common(8))

page_number = re.compile(r"^\s*[-\u2013\u2014]?\s*(\d{1,4}|[ivxlc]{1,6})\s*(/\s*\d{1,4})?\s*[-\u2013\u2014]?\s*$", re.I)
numbers_ours = sum(1 for line in ours.splitlines() if page_number.match(line))
numbers_peer = sum(1 for line in peer.splitlines() if page_number.match(line))
numbers_apart = sum(1 for line in furniture if page_number.match(line))


def paragraphs(text):
    return [p.strip() for p in re.split(r"\n\s*\n", text) if p.strip()]


ours_paragraphs = paragraphs(ours)
long_ones = [p for p in ours_paragraphs if len(p) > 80]
ends = sum(1 for p in long_ones if p[-1] in ".!?:;)\u3002\uff01\uff1f\uff1a\uff09")
share = 100.0 * ends / len(long_ones) if long_ones else 0.0
print(f"  {name:<28} lost {lost_total:>3} of {sum(want.values()):>7} characters"
      f"{' (' + lost_sample + ')' if lost_sample else ''}, {hyphens} hyphens; "
      f"page numbers set apart {numbers_apart}, lone-number lines left in the text "
      f"{numbers_ours} (pdftotext {numbers_peer}); furniture {len(furniture)} lines; "
      f"paragraphs {len(ours_paragraphs)} (pdftotext {len(paragraphs(peer))}), "
      f"{share:.0f}% of the long ones end a sentence")
