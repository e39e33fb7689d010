// The global shortcut as the front end sees it: what state it is in, and
// which combination the user wants.
//
//   shortcut_status {}              -> {state, accelerator, how, detail}
//   shortcut_set    {accelerator}   -> the same, after registering it
// and the event "shortcut_status" with the same payload whenever the state
// changes on its own (the desktop portal answers after start-up).
//
// state: "pending" (the desktop has not answered yet), "active", "taken"
// (another program holds it), "unavailable" (this session offers no way to
// register one); how: "portal", "x11", "xwayland" (a grab that sees the key
// only while an X window has the focus) or "none"; detail: why it is not
// active, in the host's words. shortcut_set refuses a combination that
// parse_accelerator refuses, with its reason, and leaves the shortcut as it
// was.
//
// Threads: the facilities run on workers and reach the shortcut on the main
// thread; close() on the main thread once the main loop has ended.
#pragma once

#include <functional>

#include <nlohmann/json.hpp>

#include "host/commands/command_service.h"
#include "host/facilities/main_calls.h"
#include "host/platform/global_shortcut.h"

namespace vellumbird {

nlohmann::json shortcut_status_json(const ShortcutStatus& status);

class ShortcutFacilities {
 public:
  // `shortcut` answers the live shortcut, or null; called on the main thread.
  explicit ShortcutFacilities(std::function<GlobalShortcut*()> shortcut) : shortcut_(std::move(shortcut)) {}

  Facilities facilities();
  void close() { main_.close(); }

 private:
  std::function<GlobalShortcut*()> shortcut_;
  MainCalls main_;
};

}  // namespace vellumbird
