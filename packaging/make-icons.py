#!/usr/bin/python3
"""Scales the program icon (host/resources/vellumbird.png, 128 px) to the
hicolor sizes under packaging/icons/. Run once when the icon changes; the
PNGs are committed so the build needs no image tools."""
import pathlib

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

here = pathlib.Path(__file__).resolve().parent
source = GdkPixbuf.Pixbuf.new_from_file(str(here.parent / "host/resources/vellumbird.png"))
for size in (16, 22, 24, 32, 48, 64, 128):
    folder = here / "icons" / f"{size}x{size}"
    folder.mkdir(parents=True, exist_ok=True)
    scaled = source if size == source.get_width() else source.scale_simple(size, size, GdkPixbuf.InterpType.HYPER)
    scaled.savev(str(folder / "vellumbird.png"), "png", ["compression"], ["9"])
