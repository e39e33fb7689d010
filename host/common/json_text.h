// Compact JSON text of a value, as the host writes it everywhere (bridge,
// command line). Invalid UTF-8 inside strings becomes U+FFFD instead of
// throwing. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vellumbird {

inline std::string to_json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

// Appends to `out` the very bytes to_json_text gives for `text` as a JSON
// string, without building a value: a fast stream writes thousands of them.
void append_json_string(std::string& out, std::string_view text);

}  // namespace vellumbird
