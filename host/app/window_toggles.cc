/*
 * Turns tray clicks, the shortcut and menu ids into calls on the window; the window's own visible
 * and minimised state picks the branch, so nothing but the gate's last accepted time is remembered
 * between events.
 */
#include "host/app/window_toggles.h"

namespace vellumbird {

bool TrayClickGate::accept(Clock::time_point now) {
  std::lock_guard guard(mutex_);
  // Exactly 300 ms passes, since only a smaller gap is refused.
  if (now - last_accepted_ < kInterval) return false;
  last_accepted_ = now;
  return true;
}

void tray_toggle(MainWindow& window) {
  if (window.is_visible()) {
    window.hide();
    return;
  }
  if (window.is_minimized()) window.restore();
  window.show();
  window.focus();
}

void shortcut_toggle(MainWindow& window) {
  if (window.is_visible()) {
    window.hide();
    return;
  }
  window.show();
  window.focus();
}

void on_menu_choice(std::string_view id, MainWindow& window, const std::function<void(int code)>& exit) {
  if (id == kMenuQuit) {
    exit(0);
  } else if (id == kMenuShow) {
    window.show();
    window.focus();
  }
}

}  // namespace vellumbird
