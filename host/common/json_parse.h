// The one way the host reads JSON that came from outside: service lines, the
// model list, bridge messages, `vellumbird invoke` input, release answers.
//
// nlohmann's parser is iterative, but copying, comparing and writing a value
// recurse once per nesting level, so a hostile text nested a few hundred
// thousand levels deep would overflow the stack long after it was parsed.
// `parse_json` refuses such a text before parsing it, and never throws: every
// syntax or range fault (`1e400`) comes back as a failure text.
// Thread-safe.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vellumbird {

// Deepest nesting of arrays and objects accepted. Every JSON the host reads
// is a handful of levels deep; 256 leaves room and keeps recursion shallow.
inline constexpr std::size_t kMaxJsonDepth = 256;

// The failure of a text nested deeper than kMaxJsonDepth.
std::string too_deep_failure();

// Parses `text` as one JSON value. On failure the text says why, in
// nlohmann's words for syntax and range faults.
std::expected<nlohmann::json, std::string> parse_json(std::string_view text);

// The deepest nesting of arrays and objects in `text`, counted outside
// strings, stopping as soon as it passes `limit`.
std::size_t json_nesting_depth(std::string_view text, std::size_t limit = kMaxJsonDepth);

}  // namespace vellumbird
