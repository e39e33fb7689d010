/*
 * Answers the page with the session's language, or stores the language it chose and has the main
 * thread apply it.
 */
#include "host/facilities/interface_language.h"

#include <glib.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/commands/arg_reader.h"

namespace vellumbird {

Facilities InterfaceLanguageFacilities::facilities() {
  Facilities f;
  f["session_language"] = [](const nlohmann::json&, const EventEmitter&) -> Answer {
    std::vector<std::string_view> names;
    // GLib owns this null-terminated list, so the views are used only within the call and nothing
    // is freed.
    for (const char* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
    return std::string(interface_language_name(session_interface_language(names)));
  };
  f["set_interface_language"] = [this](const nlohmann::json& args, const EventEmitter&) -> Answer {
    const binding::ArgReader reader("set_interface_language", args);
    auto name = reader.text("language");
    if (!name) return std::unexpected(name.error());
    const auto language = parse_interface_language(*name);
    if (!language) return std::unexpected(reader.fail("language", "expected \"zh-CN\" or \"en\""));
    // Stored before the main-thread call, so current() already gives the new language when apply_
    // runs, and keeps it if run fails.
    language_ = *language;
    auto applied = main_.run([this, language = *language] {
      if (apply_) apply_(language);
    });
    if (!applied) return std::unexpected(applied.error());
    return nullptr;
  };
  return f;
}

}  // namespace vellumbird
