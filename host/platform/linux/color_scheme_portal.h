// The desktop's light/dark preference from the desktop portal
// (org.freedesktop.portal.Settings, namespace "org.freedesktop.appearance",
// key "color-scheme"): read once, then followed through SettingChanged.
//
// Where no portal answers (no session bus, no portal service, an older
// portal without the key), nothing is reported and the GTK theme's own
// preference stays in effect.
//
// Threading: create, use and destroy on the thread whose default main
// context dispatches the bus's callbacks (the main thread); `on_change` runs
// there. Destroying the watcher cancels a pending read and unsubscribes.
#pragma once

#include <functional>
#include <memory>

#include <gio/gio.h>

#include "host/platform/color_scheme.h"

namespace vellumbird {

// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
enum class ColorScheme { NoPreference = 0, PreferDark = 1, PreferLight = 2 };

// An unknown number reads as no preference.
ColorScheme color_scheme_from_portal(guint32 value);

class ColorSchemePortal final : public DesktopColorScheme {
 public:
  using Listener = std::function<void(ColorScheme)>;

  // Starts reading on `bus` (a session-bus connection, referenced while the
  // watcher lives). `on_change` gets the first answer and every change.
  ColorSchemePortal(GDBusConnection* bus, Listener on_change);
  ~ColorSchemePortal() override;
  ColorSchemePortal(const ColorSchemePortal&) = delete;
  ColorSchemePortal& operator=(const ColorSchemePortal&) = delete;

 private:
  struct State;
  std::shared_ptr<State> state_;  // shared with a read under way
};

}  // namespace vellumbird
