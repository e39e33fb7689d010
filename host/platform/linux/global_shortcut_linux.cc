// The choice between the portal, the X grab and no shortcut at all.
#include "host/platform/linux/global_shortcut_linux.h"

#include "host/platform/linux/gobject_ptr.h"

namespace vellumbird {
namespace {

// Stands in when no route works, so callers still get an object whose status says why. It takes no
// hooks, so nothing can fire.
class NoShortcut final : public GlobalShortcut {
 public:
  NoShortcut(const Accelerator& accelerator, std::string detail) {
    status_.state = ShortcutState::Unavailable;
    status_.route = ShortcutRoute::Off;
    status_.accelerator = accelerator_text(accelerator);
    status_.detail = std::move(detail);
  }
  ShortcutStatus status() const override { return status_; }
  // Only the displayed accelerator changes; the state stays Unavailable.
  void rebind(const Accelerator& accelerator) override { status_.accelerator = accelerator_text(accelerator); }

 private:
  ShortcutStatus status_;
};

// The caller owns one reference to the shared session connection, or gets an empty pointer on
// failure.
GObjectPtr<GDBusConnection> session_bus() {
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) g_error_free(error);
  return bus;
}

}  // namespace

std::unique_ptr<GlobalShortcut> register_global_shortcut(ShortcutRoute route, const Accelerator& accelerator,
                                                         ShortcutHooks hooks) {
  switch (route) {
    case ShortcutRoute::X11:
    case ShortcutRoute::XWayland:
      return grab_x11_shortcut(route, accelerator, std::move(hooks));
    case ShortcutRoute::Portal:
      // `bus` drops its reference when this return completes, so a shortcut that goes on using the
      // connection needs its own.
      if (auto bus = session_bus()) return bind_portal_shortcut(bus.get(), accelerator, std::move(hooks));
      return std::make_unique<NoShortcut>(accelerator, "no session bus for the desktop portal");
    case ShortcutRoute::Off:
      // Off shares the final return with any value outside the enum.
      break;
  }
  return std::make_unique<NoShortcut>(accelerator,
                                      "this Wayland session offers neither the desktop portal's "
                                      "global shortcuts nor an X display");
}

bool portal_offers_global_shortcuts() {
  auto bus = session_bus();
  // Without a session bus the answer is false and the portal is not asked.
  return bus && portal_has_global_shortcuts(bus.get(), 2000);
}

}  // namespace vellumbird
