// Whether the tray icon is shown by anyone, so the front end can decide what
// "最小化到托盘" does: hide the window when a tray shows the icon, minimise
// it when none does (the window could not come back by the icon).
//
//   tray_host {} -> "statusnotifier" | "xembed" | "none"
//
// Threads: the facility runs on a worker and asks the tray on the main
// thread; close() on the main thread once the main loop has ended.
#pragma once

#include <functional>
#include <string_view>

#include "host/commands/command_service.h"
#include "host/facilities/main_calls.h"
#include "host/platform/tray.h"

namespace vellumbird {

std::string_view tray_host_name(TrayHost host);

class TrayFacilities {
 public:
  // `tray` answers the live tray, or null; called on the main thread.
  explicit TrayFacilities(std::function<Tray*()> tray) : tray_(std::move(tray)) {}

  Facilities facilities();
  void close() { main_.close(); }

 private:
  std::function<Tray*()> tray_;
  MainCalls main_;
};

}  // namespace vellumbird
