#!/usr/bin/python3
"""A desktop portal's GlobalShortcuts interface on the session bus, for the
scenarios: CreateSession and BindShortcuts answer through the Request's
Response signal, as a desktop does, binding every shortcut asked for with
its preferred trigger as the description.

Usage: fake_shortcuts_portal.py. Prints "ready" once it owns
org.freedesktop.portal.Desktop and "bound ID TRIGGER" for each shortcut
bound; SIGUSR1 presses the last shortcut bound (the Activated signal).
"""
import signal
import sys

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.GlobalShortcuts"
XML = f"""<node><interface name="{IFACE}">
  <method name="CreateSession"><arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="BindShortcuts">
    <arg type="o" direction="in"/><arg type="a(sa{{sv}})" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/>
  </method>
  <property name="version" type="u" access="read"/>
</interface></node>"""

connection = None
last = None  # (session, shortcut id)


def object_path(kind, sender, token):
    return f"{PATH}/{kind}/{sender[1:].replace('.', '_')}/{token}"


def respond(sender, request, results):
    connection.emit_signal(sender, request, "org.freedesktop.portal.Request", "Response",
                           GLib.Variant("(ua{sv})", (0, results)))


def on_call(conn, sender, path, iface, method, params, invocation):
    global last
    if method == "CreateSession":
        (options,) = params.unpack()
        request = object_path("request", sender, options["handle_token"])
        session = object_path("session", sender, options["session_handle_token"])
        invocation.return_value(GLib.Variant("(o)", (request,)))
        respond(sender, request, {"session_handle": GLib.Variant("s", session)})
        return
    session, shortcuts, _parent, options = params.unpack()
    request = object_path("request", sender, options["handle_token"])
    invocation.return_value(GLib.Variant("(o)", (request,)))
    bound = []
    for shortcut_id, properties in shortcuts:
        trigger = properties.get("preferred_trigger", "")
        bound.append((shortcut_id, {"trigger_description": GLib.Variant("s", trigger)}))
        last = (session, shortcut_id)
        print(f"bound {shortcut_id} {trigger}", flush=True)
    respond(sender, request, {"shortcuts": GLib.Variant("a(sa{sv})", bound)})


def on_get(conn, sender, path, iface, prop):
    return GLib.Variant("u", 1)


def on_press():
    if last:
        connection.emit_signal(None, PATH, IFACE, "Activated", GLib.Variant("(osta{sv})", (last[0], last[1], 0, {})))
    return GLib.SOURCE_CONTINUE


def on_bus(conn, name):
    global connection
    connection = conn
    conn.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], on_call, on_get, None)


def on_name(conn, name):
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, lambda *a: sys.exit(1))
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, on_press)
GLib.MainLoop().run()
