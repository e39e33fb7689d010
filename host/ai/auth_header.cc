/*
 * Builds the header value in two steps, trim and then control check, so an outer newline is
 * dropped while an inner one refuses the key.
 */
#include "host/ai/auth_header.h"

#include <algorithm>

#include "host/common/unicode_text.h"

namespace vellumbird::ai {

std::optional<std::string> authorization_value(const std::optional<std::string>& api_key) {
  if (!api_key) return std::nullopt;
  const std::string_view key = trim_white_space(*api_key);
  if (key.empty()) return std::nullopt;
  std::string value = "Bearer " + std::string(key);
  const bool has_control = std::ranges::any_of(value, [](char c) {
    // Without the cast, a non-ASCII byte could be negative and count as below 32.
    const auto b = static_cast<unsigned char>(c);
    return (b < 32 && b != '\t') || b == 127;
  });
  if (has_control) return std::nullopt;
  return value;
}

}  // namespace vellumbird::ai
