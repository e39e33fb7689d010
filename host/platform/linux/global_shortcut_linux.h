// The ways the global shortcut is registered on Linux, behind
// register_global_shortcut (global_shortcut.h).
#pragma once

#include <memory>

#include <gio/gio.h>

#include "host/platform/global_shortcut.h"

namespace vellumbird {

// A passive grab on the toolkit's X display, reported as `route` (X11, or
// XWayland inside a Wayland session); "unavailable" when the toolkit does not
// run on X.
std::unique_ptr<GlobalShortcut> grab_x11_shortcut(ShortcutRoute route, const Accelerator& accelerator,
                                                  ShortcutHooks hooks);

// The desktop portal's GlobalShortcuts (org.freedesktop.portal.GlobalShortcuts
// on `bus`, referenced while the shortcut lives): a session is created, the
// one shortcut "toggle-window" is bound with `accelerator` as the preferred
// trigger, and its Activated signal is a press. The status is "pending"
// until the portal answers the binding, then "active" with the trigger the
// desktop describes, or "unavailable" when it gave none. The callbacks run on
// the thread whose default main context dispatches `bus` (the main thread).
std::unique_ptr<GlobalShortcut> bind_portal_shortcut(GDBusConnection* bus, const Accelerator& accelerator,
                                                     ShortcutHooks hooks);

// True when the portal on `bus` answers for GlobalShortcuts (its "version"
// property), within `timeout_ms`.
bool portal_has_global_shortcuts(GDBusConnection* bus, int timeout_ms);

}  // namespace vellumbird
