// The rules of the global shortcut that hold on every desktop: how a
// combination is written and read ("Alt+S", "Ctrl+Shift+F1"), how the
// desktop portal and X name it, and which way the shortcut is registered in
// a given session.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vellumbird {

// A key with its modifiers. `key` is "A".."Z", "0".."9", "F1".."F24" or
// "Space"; at least one of Ctrl, Alt and Super is held, so typing in any
// program never triggers it.
struct Accelerator {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  std::string key;

  bool operator==(const Accelerator&) const = default;
};

inline const Accelerator kDefaultAccelerator{.alt = true, .key = "S"};

// Reads "Alt+S", "ctrl + shift + f2", "Super+Space": modifiers and key
// separated by "+", in any case and order, each modifier at most once. The
// failure says what is wrong, in the words the window shows.
std::expected<Accelerator, std::string> parse_accelerator(std::string_view text);

// "Ctrl+Alt+Shift+Super+K": the modifiers in that order, the key last.
std::string accelerator_text(const Accelerator& accelerator);

// The trigger the desktop portal is offered, in the form the portal's
// shortcut interface reads: "CTRL+ALT+SHIFT+LOGO+s", the key as its keysym name.
std::string portal_trigger(const Accelerator& accelerator);

// The X keysym name of the key: "s", "5", "F2", "space".
std::string keysym_name(const Accelerator& accelerator);

// How the shortcut is registered: through the desktop portal's
// GlobalShortcuts, as a key grab on an X display, as a key grab on XWayland
// inside a Wayland session (which sees the key only while an X window, such
// as ours, has the focus), or not at all.
enum class ShortcutRoute { Portal, X11, XWayland, Off };

struct SessionFacts {
  bool wayland = false;           // WAYLAND_DISPLAY names a compositor
  bool x_display = false;         // DISPLAY names an X server (XWayland under Wayland)
  bool portal_shortcuts = false;  // the portal offers GlobalShortcuts
};

struct ShortcutPlan {
  ShortcutRoute route = ShortcutRoute::Off;
  // The toolkit must use its X11 backend (the grab needs the window on X).
  bool force_x11 = false;
};

// Under Wayland: the portal where it offers GlobalShortcuts (a grab through
// XWayland sees keys only while one of its own windows has the focus),
// otherwise XWayland with the toolkit forced onto it, otherwise none. Without
// Wayland: a grab on the X display when there is one.
ShortcutPlan plan_shortcut(const SessionFacts& facts);

// What the window is told about the shortcut.
enum class ShortcutState {
  Pending,      // the desktop has not answered yet
  Active,       // pressing it toggles the window
  Taken,        // another program holds it
  Unavailable,  // this session offers no way to register it
};

struct ShortcutStatus {
  ShortcutState state = ShortcutState::Pending;
  std::string accelerator;  // as accelerator_text, or as the desktop describes its own choice
  ShortcutRoute route = ShortcutRoute::Off;
  std::string detail;  // why it is not active, when it is not
};

std::string_view state_name(ShortcutState state);  // "pending", "active", "taken", "unavailable"
std::string_view route_name(ShortcutRoute route);  // "portal", "x11", "xwayland", "none"

}  // namespace vellumbird
