/*
 * Checks the click gate and the window toggles without a real tray, window or clock. Times are
 * computed from a fixed start and passed to the gate, and the fake window logs its operations, so
 * a test compares both which calls were made and their order.
 */
#include "host/app/window_toggles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumbird {
namespace {

using namespace std::chrono_literals;

// A window that records the operations asked of it and keeps the state a
// real one would: hiding keeps the minimised state, restoring clears it.
class FakeWindow final : public MainWindow {
 public:
  // The visible and minimised flags are independent, as a window can be both; tests set them
  // directly to choose the starting state without logging an operation.
  bool visible = true, minimized = false;
  std::vector<std::string> ops;

  void open() override {}
  void deliver(const std::string&) override {}
  bool is_visible() const override { return visible; }
  bool is_minimized() const override { return minimized; }
  void show() override { ops.push_back("show"), visible = true; }
  void hide() override { ops.push_back("hide"), visible = false; }
  void restore() override { ops.push_back("restore"), minimized = false; }
  void focus() override { ops.push_back("focus"); }
  // Not logged in ops, unlike the four operations above that the toggles use.
  void minimize() override { minimized = true; }
  void maximize() override {}
  void unmaximize() override {}
  bool is_maximized() const override { return false; }
  void start_drag() override {}
};

TEST(TrayClickGate, LetsOneClickPassPer300Milliseconds) {
  // Starts 10 s past the clock's epoch; the gate looks only at differences, so any start would do.
  const auto t0 = TrayClickGate::Clock::time_point{} + 10s;
  TrayClickGate gate(t0);
  struct Step {
    std::chrono::milliseconds at;
    bool accepted;
  };
  const Step steps[] = {
      {0ms, false},    // at start-up
      {299ms, false},  // still within 300 ms of start-up
      {300ms, true},   // press
      {310ms, false},  // its release
      {599ms, false},  // refused clicks do not move the timestamp...
      {600ms, true},   // ...so this one is 300 ms after the last accepted
      {900ms, true},
  };
  // One gate serves all the steps, so each result depends on the clicks accepted before it and the
  // order of the table matters.
  for (const auto& s : steps) EXPECT_EQ(gate.accept(t0 + s.at), s.accepted) << s.at.count();
}

TEST(WindowToggles, TrayAndShortcutAndMenu) {
  struct Case {
    const char* name;
    bool visible, minimized;
    // A plain function pointer: it takes the two toggles directly, and the menu lambdas too
    // because they capture nothing.
    void (*act)(MainWindow&);
    std::vector<std::string> ops;
  };
  const Case cases[] = {
      {"tray hides a visible window", true, false, tray_toggle, {"hide"}},
      {"tray hides a minimised window (it is visible)", true, true, tray_toggle, {"hide"}},
      {"tray shows and focuses a hidden window", false, false, tray_toggle, {"show", "focus"}},
      {"tray restores a hidden minimised window first", false, true, tray_toggle, {"restore", "show", "focus"}},
      {"Alt+S hides a visible window", true, false, shortcut_toggle, {"hide"}},
      {"Alt+S shows without restoring", false, true, shortcut_toggle, {"show", "focus"}},
      {"menu show never hides",
       true,
       false,
       [](MainWindow& w) { on_menu_choice("show", w, [](int) {}); },
       {"show", "focus"}},
      {"unknown menu id does nothing", false, false, [](MainWindow& w) { on_menu_choice("other", w, [](int) {}); }, {}},
  };
  for (const auto& c : cases) {
    FakeWindow w;
    w.visible = c.visible;
    w.minimized = c.minimized;
    c.act(w);
    // Comparing the whole list also catches an extra call or a wrong order, such as focus before
    // show.
    EXPECT_EQ(w.ops, c.ops) << c.name;
  }
}

TEST(WindowToggles, TwoAcceptedTrayClicksHideThenBringBack) {
  FakeWindow w;
  // Hiding leaves the minimised flag set, so the second click finds a hidden, minimised window and
  // has to restore it before showing it.
  w.minimized = true;
  tray_toggle(w);
  tray_toggle(w);
  EXPECT_EQ(w.ops, (std::vector<std::string>{"hide", "restore", "show", "focus"}));
  EXPECT_TRUE(w.visible);
  EXPECT_FALSE(w.minimized);
}

TEST(WindowToggles, QuitExitsWithCodeZero) {
  FakeWindow w;
  // Starts at -1 so that a callback that never ran cannot pass for exit code 0.
  int code = -1;
  on_menu_choice("quit", w, [&](int c) { code = c; });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(w.ops.empty());
}

}  // namespace
}  // namespace vellumbird
