// Connections to a private D-Bus bus in tests (a GTestDBus, or a bus the test
// started), for the peers a test plays (portals, a tray watcher) and for the
// code under test. Test code only.
#pragma once

#include <gio/gio.h>

namespace vellumbird::testing {

// A new connection to the bus at `address`, registered as a bus client; null
// when it cannot be made (`error`, when given, says why).
inline GDBusConnection* connect_to_bus(const char* address, GError** error = nullptr) {
  return g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, error);
}

}  // namespace vellumbird::testing
