/*
 * Turns one key of a JSON argument object into a typed value or a failure text. The readers start
 * from `find`, which gives a null pointer for a missing key, a null value and arguments that are
 * no object; the required ones then look at the object again to tell null from missing. Failure
 * texts are put together in `fail`. The instance holds a view of the name and a reference to the
 * JSON, so both must outlive it.
 */
#include "host/facilities/facility_args.h"

#include "host/commands/binding.h"

namespace vellumbird {

const nlohmann::json* FacilityArgs::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  if (it == args_.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string FacilityArgs::fail(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(facility_) + "`: " + std::string(reason);
}

std::string FacilityArgs::missing(std::string_view key) const {
  return fail(key, "command " + std::string(facility_) + " missing required key " + std::string(key));
}

std::expected<std::string, std::string> FacilityArgs::text(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (!value) {
    if (args_.is_object() && args_.contains(key))
      return std::unexpected(fail(key, "invalid type: null, expected a string"));
    return std::unexpected(missing(key));
  }
  if (!value->is_string())
    return std::unexpected(fail(key, "invalid type: " + binding::describe_unexpected(*value) + ", expected a string"));
  return value->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> FacilityArgs::optional_text(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_string())
    return std::unexpected(fail(key, "invalid type: " + binding::describe_unexpected(*value) + ", expected a string"));
  return value->get<std::string>();
}

std::expected<std::int64_t, std::string> FacilityArgs::integer(std::string_view key, std::int64_t min,
                                                               std::int64_t max) const {
  const nlohmann::json* value = find(key);
  if (!value) {
    if (args_.is_object() && args_.contains(key))
      return std::unexpected(fail(key, "invalid type: null, expected an integer"));
    return std::unexpected(missing(key));
  }
  const std::string range = "an integer from " + std::to_string(min) + " to " + std::to_string(max);
  // is_number_integer is true for unsigned numbers as well, so this case comes first; read as
  // signed, 2^64-1 would turn into -1.
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    // `max >= 0` guards the cast: with min -5 and max -1, max would become 2^64-1 and the value 7
    // would be accepted.
    if (max >= 0 && n <= static_cast<std::uint64_t>(max) && static_cast<std::int64_t>(n) >= min)
      return static_cast<std::int64_t>(n);
  } else if (value->is_number_integer()) {
    const auto n = value->get<std::int64_t>();
    if (n >= min && n <= max) return n;
  } else {
    // A fraction such as 1.5 ends here as a wrong type; a whole number out of range gets the text
    // below.
    return std::unexpected(fail(key, "invalid type: " + binding::describe_unexpected(*value) + ", expected " + range));
  }
  return std::unexpected(fail(key, "invalid value: " + binding::describe_unexpected(*value) + ", expected " + range));
}

}  // namespace vellumbird
