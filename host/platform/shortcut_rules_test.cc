/*
 * Checks the shortcut rules through tables of inputs and expected results. Accepted spellings are
 * parsed, written in both forms and parsed again; refused ones must carry a message; session facts
 * must lead to the expected route and backend choice.
 */
#include "host/platform/shortcut_rules.h"

#include <gtest/gtest.h>

namespace vellumbird {
namespace {

TEST(Accelerator, ReadsWhatUsersWriteAndWritesItOneWay) {
  struct Row {
    const char* written;
    const char* text;
    const char* trigger;
  };
  const Row table[] = {
      {"Alt+S", "Alt+S", "ALT+s"},
      {"alt + s", "Alt+S", "ALT+s"},
      {"Shift+Ctrl+f2", "Ctrl+Shift+F2", "CTRL+SHIFT+F2"},
      {"super+space", "Super+Space", "LOGO+space"},
      {"Control+Alt+7", "Ctrl+Alt+7", "CTRL+ALT+7"},
      {"Meta+F24", "Super+F24", "LOGO+F24"},
  };
  for (const auto& row : table) {
    auto parsed = parse_accelerator(row.written);
    // Stops the test on a failure, since the lines below dereference the result.
    ASSERT_TRUE(parsed) << row.written << ": " << parsed.error();
    EXPECT_EQ(accelerator_text(*parsed), row.text) << row.written;
    EXPECT_EQ(portal_trigger(*parsed), row.trigger) << row.written;
    // The canonical text must parse back to an equal Accelerator, so writing loses nothing.
    EXPECT_EQ(parse_accelerator(accelerator_text(*parsed)), parsed) << row.written;
  }
  EXPECT_EQ(parse_accelerator("Alt+S"), kDefaultAccelerator);
}

TEST(Accelerator, RefusesWhatCannotBeAGlobalShortcut) {
  // The entries reach different refusals: "Shift+S" lacks a required modifier, "Hyper+S" names an
  // unknown one, "Alt+F25" is out of range, and "é" takes more than one byte in UTF-8, so it fails
  // the single-character test.
  for (const char* written : {"", "S", "Shift+S", "Alt+", "Alt+Alt+S", "Hyper+S", "Alt+Tab", "Alt+F0", "Alt+F25",
                              "Alt+F01", "Alt+SS", "Alt++S", "Alt+é"}) {
    auto parsed = parse_accelerator(written);
    EXPECT_FALSE(parsed) << written << " read as " << (parsed ? accelerator_text(*parsed) : "");
    if (!parsed) {
      EXPECT_FALSE(parsed.error().empty()) << written;
    }
  }
}

TEST(ShortcutPlan, EverySessionGetsAWayAndOnlyXWaylandForcesTheBackend) {
  struct Row {
    SessionFacts facts;
    ShortcutRoute route;
    bool force_x11;
  };
  // The second row shows the portal passed over outside Wayland, the fourth shows it preferred to
  // an available X display.
  const Row table[] = {
      {{.wayland = false, .x_display = true, .portal_shortcuts = false}, ShortcutRoute::X11, false},
      {{.wayland = false, .x_display = true, .portal_shortcuts = true}, ShortcutRoute::X11, false},
      {{.wayland = false, .x_display = false, .portal_shortcuts = false}, ShortcutRoute::Off, false},
      {{.wayland = true, .x_display = true, .portal_shortcuts = true}, ShortcutRoute::Portal, false},
      {{.wayland = true, .x_display = false, .portal_shortcuts = true}, ShortcutRoute::Portal, false},
      {{.wayland = true, .x_display = true, .portal_shortcuts = false}, ShortcutRoute::XWayland, true},
      {{.wayland = true, .x_display = false, .portal_shortcuts = false}, ShortcutRoute::Off, false},
  };
  for (const auto& row : table) {
    const ShortcutPlan plan = plan_shortcut(row.facts);
    // The facts print as three digits, so 110 means Wayland with an X display but no portal
    // shortcuts.
    EXPECT_EQ(plan.route, row.route) << row.facts.wayland << row.facts.x_display << row.facts.portal_shortcuts;
    EXPECT_EQ(plan.force_x11, row.force_x11) << row.facts.wayland << row.facts.x_display << row.facts.portal_shortcuts;
  }
}

}  // namespace
}  // namespace vellumbird
