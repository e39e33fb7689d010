// Reading the service's model list answer ({"object": ..., "data": [...]})
// into the value `get_ai_models` answers: the `data` entries in the service's
// order, each written back as {"id": ..., "object": ...} (`object` null where
// the service gave none). Pure function; thread-safe.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string_view>
#include <variant>

namespace vellumbird::ai {

// Fails (with no detail) when `body` is not JSON of that shape: a top-level
// object with a text `object` and a list `data` of objects with a text `id`
// and an `object` that is text, null or absent.
std::expected<nlohmann::json, std::monostate> read_model_list(std::string_view body);

}  // namespace vellumbird::ai
