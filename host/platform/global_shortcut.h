// The system-wide shortcut Alt+S. Main thread only.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace vellumbird {

class GlobalShortcut {
 public:
  virtual ~GlobalShortcut() = default;  // releases the shortcut
};

// Registers Alt+S for the whole desktop. `on_press` runs once per press: a
// held key does not repeat, and releasing it does nothing. Fails when another
// program holds the combination.
std::expected<std::unique_ptr<GlobalShortcut>, std::string> register_alt_s(std::function<void()> on_press);

}  // namespace vellumbird
