#!/usr/bin/python3
"""grab-window.py XID OUT.png: writes what an X window shows as a PNG."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402

display = GdkX11.X11Display.get_default() or Gdk.Display.get_default()
window = GdkX11.X11Window.foreign_new_for_display(display, int(sys.argv[1]))
picture = Gdk.pixbuf_get_from_window(window, 0, 0, window.get_width(), window.get_height())
if picture is None:
    sys.exit(f"grab-window: window {sys.argv[1]} shows nothing")
picture.savev(sys.argv[2], "png", ["compression"], ["9"])
