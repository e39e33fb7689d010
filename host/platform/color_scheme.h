// The desktop's light/dark preference, followed for the web view: while the
// returned handle lives, the page's prefers-color-scheme follows it (on Linux
// the desktop portal's colour-scheme setting, and the GTK theme's own
// preference where the portal states none or does not answer).
// Main thread only.
#pragma once

#include <memory>

namespace vellumbird {

class DesktopColorScheme {
 public:
  virtual ~DesktopColorScheme() = default;
};

// Null when there is nothing to follow beyond the toolkit's own theme.
std::unique_ptr<DesktopColorScheme> follow_desktop_color_scheme();

}  // namespace vellumbird
