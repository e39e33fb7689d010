// How the tray icon, the tray menu and the Alt+S shortcut move the main
// window between shown and hidden. Pure decisions over the MainWindow seam;
// main thread only (the gate itself is thread-safe).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string_view>

#include "host/platform/main_window.h"

namespace vellumbird {

// Lets one tray click act per 300 ms. A physical click reports its press and
// its release as two click events; only the first passes. The gate opens
// 300 ms after the moment it was made (the set-up time).
class TrayClickGate {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{300};

  explicit TrayClickGate(Clock::time_point start) : last_accepted_(start) {}

  // True when `now` is at least 300 ms after the last accepted click; only
  // then does `now` become the last accepted click.
  bool accept(Clock::time_point now);

 private:
  std::mutex mutex_;
  Clock::time_point last_accepted_;
};

// Tray left click (once the gate let it through): hides a visible window
// (a minimised one counts as visible); otherwise restores it from minimised,
// shows it and gives it the focus.
void tray_toggle(MainWindow& window);

// Alt+S press: hides a visible window, otherwise shows and focuses it.
void shortcut_toggle(MainWindow& window);

inline constexpr std::string_view kMenuQuit = "quit";
inline constexpr std::string_view kMenuShow = "show";

// A tray menu choice: "quit" exits with code 0; "show" shows and focuses the
// window (never hides it); any other id does nothing.
void on_menu_choice(std::string_view id, MainWindow& window, const std::function<void(int code)>& exit);

}  // namespace vellumbird
