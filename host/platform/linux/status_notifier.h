// The tray icon as a StatusNotifierItem on the session bus, with its menu as
// a com.canonical.dbusmenu object: what KDE, GNOME's AppIndicator extension
// and most panels show.
//
// The item is registered with the org.kde.StatusNotifierWatcher on `bus`,
// and again whenever a watcher appears later. Activate (a left click on the
// icon) calls on_left_click once; the menu's "clicked" event calls on_menu
// with the item's id. Callbacks run on the thread whose default main context
// dispatches `bus` (the main thread).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <gio/gio.h>

#include "host/platform/tray.h"

namespace vellumbird {

// The icon as the protocol carries it: ARGB32 pixels in network byte order.
struct TrayPixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb;
};

// True when a StatusNotifierWatcher answers on `bus` and a host (a panel)
// is registered with it.
bool status_notifier_host_present(GDBusConnection* bus);

std::unique_ptr<Tray> create_status_notifier(GDBusConnection* bus, const std::vector<TrayMenuItem>& items,
                                             TrayPixmap icon, TrayHooks hooks);

}  // namespace vellumbird
