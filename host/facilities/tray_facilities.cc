/*
 * Answers the front end's question about the tray by asking the live tray on the main thread and
 * turning its host into a fixed name.
 */
#include "host/facilities/tray_facilities.h"

#include <string>

namespace vellumbird {

std::string_view tray_host_name(TrayHost host) {
  switch (host) {
    case TrayHost::StatusNotifier:
      return "statusnotifier";
    case TrayHost::XEmbed:
      return "xembed";
    case TrayHost::Nobody:
      return "none";
  }
  return "none";
}

Facilities TrayFacilities::facilities() {
  Facilities f;
  f["tray_host"] = [this](const nlohmann::json&, const EventEmitter&) -> Answer {
    auto host = main_.run([this] {
      // Without a live tray the answer is "none", not an error.
      Tray* tray = tray_();
      return tray ? tray->host() : TrayHost::Nobody;
    });
    if (!host) return std::unexpected(host.error());
    return std::string(tray_host_name(*host));
  };
  return f;
}

}  // namespace vellumbird
