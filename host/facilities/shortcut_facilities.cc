/*
 * Answers the two shortcut commands by handing work to the main thread through main_.run() and
 * waiting for the status. Each handler has two failures to tell apart: the call itself failed, or
 * it ran and found no shortcut. The handlers capture this, so the object must outlive them.
 */
#include "host/facilities/shortcut_facilities.h"

#include <optional>

#include "host/commands/arg_reader.h"

namespace vellumbird {

nlohmann::json shortcut_status_json(const ShortcutStatus& status) {
  return {{"state", state_name(status.state)},
          {"accelerator", status.accelerator},
          {"how", route_name(status.route)},
          {"detail", status.detail}};
}

Facilities ShortcutFacilities::facilities() {
  Facilities f;
  f["shortcut_status"] = [this](const nlohmann::json&, const EventEmitter&) -> Answer {
    auto status = main_.run([this]() -> std::optional<ShortcutStatus> {
      GlobalShortcut* shortcut = shortcut_();
      if (!shortcut) return std::nullopt;
      return shortcut->status();
    });
    if (!status) return std::unexpected(status.error());
    if (!*status) return std::unexpected(std::string("the global shortcut is not set up"));
    return shortcut_status_json(**status);
  };
  f["shortcut_set"] = [this](const nlohmann::json& json, const EventEmitter&) -> Answer {
    const binding::ArgReader args("shortcut_set", json);
    auto text = args.text("accelerator");
    if (!text) return std::unexpected(text.error());
    // Parsed on the worker before any main-thread work, so a refused combination never reaches
    // rebind().
    auto accelerator = parse_accelerator(*text);
    if (!accelerator) return std::unexpected(accelerator.error());
    // The reference to accelerator holds: run() waits here until the work is done or close() ends
    // the wait, and work not started by then is skipped.
    auto status = main_.run([this, &accelerator]() -> std::optional<ShortcutStatus> {
      GlobalShortcut* shortcut = shortcut_();
      if (!shortcut) return std::nullopt;
      shortcut->rebind(*accelerator);
      return shortcut->status();
    });
    if (!status) return std::unexpected(status.error());
    if (!*status) return std::unexpected(std::string("the global shortcut is not set up"));
    return shortcut_status_json(**status);
  };
  return f;
}

}  // namespace vellumbird
