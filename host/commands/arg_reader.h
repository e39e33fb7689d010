// Reading the arguments of a command or facility from the page's JSON
// argument object: the one reader, and the one wording of its failures.
//
// Each failure reads
//   invalid args `KEY` for command `NAME`: REASON
// where REASON is "command NAME missing required key KEY" for an absent
// required argument, or the JSON reader's description of why the value does
// not read as its type ("invalid type: integer `5`, expected a string",
// "missing field `stream`", "invalid value: integer `-1`, expected u32").
// An optional argument that is absent or null has no value; keys that no
// argument uses are ignored. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vellumbird::binding {

template <class T>
using Read = std::expected<T, std::string>;

// How the JSON reader names a value it did not expect: "integer `5`",
// "string \"x\"", "floating point `1.5`", "boolean `true`", "null",
// "sequence", "map".
std::string describe_unexpected(const nlohmann::json& value);

// "invalid type: VALUE, expected EXPECTED", VALUE as describe_unexpected names it.
std::string invalid_type(const nlohmann::json& value, std::string_view expected);

// Readers of one value; each fails with the JSON reader's REASON.
Read<std::string> read_string(const nlohmann::json& v);
Read<bool> read_bool(const nlohmann::json& v);
Read<float> read_f32(const nlohmann::json& v);
Read<std::uint32_t> read_u32(const nlohmann::json& v);
Read<std::vector<std::string>> read_strings(const nlohmann::json& v);

// null reads as no value; anything else as `reader` reads it.
template <class Reader>
auto read_optional(const nlohmann::json& v, Reader reader)
    -> Read<std::optional<typename decltype(reader(v))::value_type>> {
  using T = typename decltype(reader(v))::value_type;
  if (v.is_null()) return std::optional<T>();
  auto r = reader(v);
  if (!r) return std::unexpected(r.error());
  return std::optional<T>(std::move(*r));
}

// Reads the arguments of the command (or facility) `command`; failures carry
// the key and the command's name.
class ArgReader {
 public:
  ArgReader(std::string_view command, const nlohmann::json& args) : command_(command), args_(args) {}

  template <class Reader>
  auto required(std::string_view key, Reader reader) const
      -> Read<typename decltype(reader(nlohmann::json()))::value_type> {
    const nlohmann::json* value = find_key(key);
    if (!value) return std::unexpected(missing(key));
    auto r = reader(*value);
    if (!r) return std::unexpected(fail(key, r.error()));
    return r;
  }

  template <class Reader>
  auto optional(std::string_view key, Reader reader) const
      -> Read<std::optional<typename decltype(reader(nlohmann::json()))::value_type>> {
    const nlohmann::json* value = find_key(key);
    if (!value) return std::nullopt;
    auto r = read_optional(*value, reader);
    if (!r) return std::unexpected(fail(key, r.error()));
    return r;
  }

  Read<std::string> text(std::string_view key) const { return required(key, read_string); }
  Read<std::optional<std::string>> optional_text(std::string_view key) const { return optional(key, read_string); }
  // A whole number in [min, max]; null reads as "expected an integer".
  Read<std::int64_t> integer(std::string_view key, std::int64_t min, std::int64_t max) const;

  // The value itself, when present and not null (for structured arguments
  // the caller reads further with `fail` for its texts).
  const nlohmann::json* find(std::string_view key) const;

  // The failure text for `key` with `reason`.
  std::string fail(std::string_view key, std::string_view reason) const;
  std::string missing(std::string_view key) const;

 private:
  // The value of `key` when the key is present, null included.
  const nlohmann::json* find_key(std::string_view key) const;

  std::string_view command_;
  const nlohmann::json& args_;
};

}  // namespace vellumbird::binding
