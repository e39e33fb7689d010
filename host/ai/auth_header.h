// The authorization header rule shared by the completion and the model list:
// from the optional API key, the value of the `Authorization` header, if any.
// Pure function; thread-safe.
#pragma once

#include <optional>
#include <string>

namespace vellumbird::ai {

// No key, a key of white space only (Unicode white space, trimmed from both
// ends), or a value holding a control character other than tab (below 32, or
// 127): no header. Otherwise "Bearer " and the trimmed key.
std::optional<std::string> authorization_value(const std::optional<std::string>& api_key);

}  // namespace vellumbird::ai
