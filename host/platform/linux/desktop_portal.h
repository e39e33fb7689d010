// Where the desktop portal answers on the session bus; every portal
// interface (Settings, GlobalShortcuts, ...) lives on this one object.
#pragma once

namespace vellumbird {

inline constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

}  // namespace vellumbird
