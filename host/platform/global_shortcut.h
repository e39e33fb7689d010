// The system-wide shortcut that shows and hides the window (Alt+S unless the
// user picked another). Main thread only.
//
// A shortcut that cannot be had is a status, never a failure: the program
// runs without it and the window says so.
#pragma once

#include <functional>
#include <memory>

#include "host/platform/shortcut_rules.h"

namespace vellumbird {

struct ShortcutHooks {
  // Once per press: a held key does not repeat, and releasing it does nothing.
  std::function<void()> on_press{};
  // Each new status, after the first answer of status() (the desktop portal
  // answers later than the call that asks it).
  std::function<void(const ShortcutStatus&)> on_status{};
};

class GlobalShortcut {
 public:
  virtual ~GlobalShortcut() = default;  // releases the shortcut
  virtual ShortcutStatus status() const = 0;
  // Releases the current combination and registers `accelerator` the same way.
  virtual void rebind(const Accelerator& accelerator) = 0;
};

// Registers `accelerator` by `route` (plan_shortcut). Never fails: a refusal
// shows in status().
std::unique_ptr<GlobalShortcut> register_global_shortcut(ShortcutRoute route, const Accelerator& accelerator,
                                                         ShortcutHooks hooks);

// True when the desktop portal on the session bus offers GlobalShortcuts.
// Asked before the toolkit starts, since the answer decides its backend.
bool portal_offers_global_shortcuts();

}  // namespace vellumbird
