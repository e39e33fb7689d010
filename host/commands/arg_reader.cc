/*
 * Turns JSON values into typed C++ values or into a text saying why they do not fit. The read_
 * functions check one value's JSON type and build their reasons from describe_unexpected, mostly
 * through invalid_type; they know nothing of keys or commands. ArgReader looks a key up in the
 * argument object and wraps such a reason with the key and command name. Its two lookups differ on
 * null: find_key hands it back as a value, find treats it like an absent key.
 */
#include "host/commands/arg_reader.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "host/common/debug_quote.h"

namespace vellumbird::binding {
namespace {

using nlohmann::json;

// A double as the JSON reader prints it: shortest round-trip digits in plain
// positional notation (no exponent), with ".0" when there is no fraction.
std::string plain_decimal(double value) {
  // Starts from the shortest scientific form, such as "-2.5e+20", and moves the point itself,
  // since that form gives the round-trip digits and the exponent separately.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc()) return "NaN";
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  std::string sign;
  // The sign is set aside so that zeros can be put in front of the digits, and is put back at the
  // end.
  if (sci.front() == '-') {
    sign = "-";
    sci.remove_prefix(1);
  }
  const auto e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos))
    if (c != '.') digits += c;
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_pos + 1);
  // std::from_chars does not accept a leading plus sign, so "+20" has to become "20" first; a
  // minus sign it reads itself.
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  // digits = d1 d2 ... dn, value = 0.d1...dn * 10^(exponent+1)
  const int point = exponent + 1;  // digits before the decimal point
  std::string out;
  // Below 1, zeros go between the point and the digits. For 1e-06, digits is "1" and point is -5,
  // so five zeros give "0.000001".
  if (point <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // No digits are left for a fraction. For 2.5e20, digits is "25" and point is 21, so 19 zeros
    // and ".0" are appended.
    out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
  } else {
    // The point falls inside the digits: 1.5 has digits "15" and point 1.
    out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return sign + out;
}

}  // namespace

std::string describe_unexpected(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    // The parser stores non-negative integers as unsigned and negative ones as signed. Reading
    // each with its own type keeps values above the int64 maximum intact.
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_float:
      return "floating point `" + plain_decimal(value.get<double>()) + "`";
    case json::value_t::string:
      return "string " + debug_quote(value.get_ref<const std::string&>());
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "unexpected value";
  }
}

std::string invalid_type(const json& value, std::string_view expected) {
  return "invalid type: " + describe_unexpected(value) + ", expected " + std::string(expected);
}

Read<std::string> read_string(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  return std::unexpected(invalid_type(v, "a string"));
}

Read<bool> read_bool(const json& v) {
  if (v.is_boolean()) return v.get<bool>();
  return std::unexpected(invalid_type(v, "a boolean"));
}

Read<float> read_f32(const json& v) {
  // Integers are accepted too, so 1 reads as 1.0f; the value is narrowed from double.
  if (v.is_number()) return static_cast<float>(v.get<double>());
  return std::unexpected(invalid_type(v, "f32"));
}

Read<std::uint32_t> read_u32(const json& v) {
  // Two kinds of refusal: a number of the wrong size is an "invalid value", anything that is not
  // an integer an "invalid type". So 4294967296 fails the limit and -1 skips both branches, both
  // reaching the last return, while 1.5 is refused in the else branch.
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(n);
  } else if (!v.is_number_integer()) {
    return std::unexpected(invalid_type(v, "u32"));
  }
  return std::unexpected("invalid value: " + describe_unexpected(v) + ", expected u32");
}

Read<std::vector<std::string>> read_strings(const json& v) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    auto s = read_string(item);
    // The first bad item fails the whole list, and its reason names the item without its position:
    // [1] gives "invalid type: integer `1`, expected a string".
    if (!s) return std::unexpected(s.error());
    out.push_back(std::move(*s));
  }
  return out;
}

// The pointer refers into the caller's JSON object and is good only while that object lives
// unchanged. Arguments that are not an object hold no keys, so every lookup misses.
const json* ArgReader::find_key(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

const nlohmann::json* ArgReader::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  if (it == args_.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string ArgReader::fail(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + std::string(reason);
}

std::string ArgReader::missing(std::string_view key) const {
  return fail(key, "command " + std::string(command_) + " missing required key " + std::string(key));
}

std::expected<std::int64_t, std::string> ArgReader::integer(std::string_view key, std::int64_t min,
                                                            std::int64_t max) const {
  const nlohmann::json* value = find(key);
  if (!value) {
    // find returns null for both an absent key and a null value. This tells them apart, so that
    // null is reported as a wrong type and only a truly absent key as missing.
    if (args_.is_object() && args_.contains(key))
      return std::unexpected(fail(key, invalid_type(*find_key(key), "an integer")));
    return std::unexpected(missing(key));
  }
  const std::string range = "an integer from " + std::to_string(min) + " to " + std::to_string(max);
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    // The order of the tests matters: max >= 0 comes before the cast, which would turn a negative
    // max into a huge unsigned number, and n <= max makes it sound to cast n to int64 for the
    // comparison with min.
    if (max >= 0 && n <= static_cast<std::uint64_t>(max) && static_cast<std::int64_t>(n) >= min)
      return static_cast<std::int64_t>(n);
  } else if (value->is_number_integer()) {
    const auto n = value->get<std::int64_t>();
    if (n >= min && n <= max) return n;
  } else {
    return std::unexpected(fail(key, invalid_type(*value, range)));
  }
  // Reached by integers outside the range, from either branch. With a range of 1 to 10, 11 gives
  // "invalid value: integer `11`, expected an integer from 1 to 10".
  return std::unexpected(fail(key, "invalid value: " + describe_unexpected(*value) + ", expected " + range));
}

}  // namespace vellumbird::binding
