// Reading a facility's arguments from the page's JSON argument object, with
// failure texts in the shape the command binding uses:
//   invalid args `KEY` for command `NAME`: REASON
// (REASON: "command NAME missing required key KEY", or "invalid type:
// integer `7`, expected a string"). An optional argument that is absent or
// null has no value; keys that no argument uses are ignored. Pure; thread-safe.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vellumbird {

class FacilityArgs {
 public:
  FacilityArgs(std::string_view facility, const nlohmann::json& args) : facility_(facility), args_(args) {}

  std::expected<std::string, std::string> text(std::string_view key) const;
  std::expected<std::optional<std::string>, std::string> optional_text(std::string_view key) const;
  // A whole number in [min, max].
  std::expected<std::int64_t, std::string> integer(std::string_view key, std::int64_t min, std::int64_t max) const;
  // The value itself, when present and not null (for structured arguments
  // the caller reads further with `fail` for its texts).
  const nlohmann::json* find(std::string_view key) const;

  // The failure text for `key` with `reason`.
  std::string fail(std::string_view key, std::string_view reason) const;
  std::string missing(std::string_view key) const;

 private:
  std::string_view facility_;
  const nlohmann::json& args_;
};

}  // namespace vellumbird
