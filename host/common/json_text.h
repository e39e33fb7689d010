// Compact JSON text of a value, as the host writes it everywhere (bridge,
// command line). Invalid UTF-8 inside strings becomes U+FFFD instead of
// throwing. Thread-safe.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace vellumbird {

inline std::string to_json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vellumbird
