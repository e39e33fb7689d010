#include "host/commands/binding.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "host/common/debug_quote.h"

namespace vellumbird::binding {
namespace {

using nlohmann::json;
template <class T>
using Read = std::expected<T, std::string>;

// A double as the JSON reader prints it: shortest round-trip digits in plain
// positional notation (no exponent), with ".0" when there is no fraction.
std::string plain_decimal(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc()) return "NaN";
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  std::string sign;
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
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  // digits = d1 d2 ... dn, value = 0.d1...dn * 10^(exponent+1)
  const int point = exponent + 1;  // digits before the decimal point
  std::string out;
  if (point <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
  } else {
    out = digits.substr(0, static_cast<std::size_t>(point)) + "." +
          digits.substr(static_cast<std::size_t>(point));
  }
  return sign + out;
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
  if (v.is_number()) return static_cast<float>(v.get<double>());
  return std::unexpected(invalid_type(v, "f32"));
}

Read<std::uint32_t> read_u32(const json& v) {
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
    if (!s) return std::unexpected(s.error());
    out.push_back(std::move(*s));
  }
  return out;
}

template <class Reader>
auto read_optional(const json& v, Reader reader)
    -> Read<std::optional<typename decltype(reader(v))::value_type>> {
  using T = typename decltype(reader(v))::value_type;
  if (v.is_null()) return std::optional<T>();
  auto r = reader(v);
  if (!r) return std::unexpected(r.error());
  return std::optional<T>(std::move(*r));
}

Read<AiOptions> read_options(const json& v) {
  if (!v.is_object()) return std::unexpected(invalid_type(v, "struct AiOptions"));
  AiOptions o;
  for (const auto& [key, value] : v.items()) {
    if (key == "max_tokens") {
      auto r = read_optional(value, read_u32);
      if (!r) return std::unexpected(r.error());
      o.max_tokens = *r;
    } else if (key == "seed") {
      auto r = read_optional(value, read_u32);
      if (!r) return std::unexpected(r.error());
      o.seed = *r;
    } else if (key == "temperature") {
      auto r = read_optional(value, read_f32);
      if (!r) return std::unexpected(r.error());
      o.temperature = *r;
    } else if (key == "top_p") {
      auto r = read_optional(value, read_f32);
      if (!r) return std::unexpected(r.error());
      o.top_p = *r;
    }
  }
  return o;
}

// Fields are read in the order the object holds its keys (sorted), unknown
// keys ignored; missing required fields are reported afterwards in the
// record's declaration order.
Read<AiRequest> read_ai_request(const json& v) {
  if (!v.is_object()) return std::unexpected(invalid_type(v, "struct AiRequest"));
  AiRequest request;
  std::optional<std::string> model, prompt;
  std::optional<bool> stream;
  for (const auto& [key, value] : v.items()) {
    if (key == "images") {
      auto r = read_optional(value, read_strings);
      if (!r) return std::unexpected(r.error());
      request.images = std::move(*r);
    } else if (key == "model") {
      auto r = read_string(value);
      if (!r) return std::unexpected(r.error());
      model = std::move(*r);
    } else if (key == "options") {
      auto r = read_optional(value, read_options);
      if (!r) return std::unexpected(r.error());
      request.options = *r;
    } else if (key == "prompt") {
      auto r = read_string(value);
      if (!r) return std::unexpected(r.error());
      prompt = std::move(*r);
    } else if (key == "stream") {
      auto r = read_bool(value);
      if (!r) return std::unexpected(r.error());
      stream = *r;
    }
  }
  if (!model) return std::unexpected("missing field `model`");
  if (!prompt) return std::unexpected("missing field `prompt`");
  if (!stream) return std::unexpected("missing field `stream`");
  request.model = std::move(*model);
  request.prompt = std::move(*prompt);
  request.stream = *stream;
  return request;
}

// Binds one argument of `command`; prefixes any failure with the argument and
// command names.
class ArgBinder {
 public:
  ArgBinder(std::string_view command, const json& args) : command_(command), args_(args) {}

  template <class Reader>
  auto required(std::string_view key, Reader reader) -> Read<typename decltype(reader(json()))::value_type> {
    const json* value = find(key);
    if (!value) return std::unexpected(fail(key, "command " + std::string(command_) + " missing required key " + std::string(key)));
    auto r = reader(*value);
    if (!r) return std::unexpected(fail(key, r.error()));
    return r;
  }

  template <class Reader>
  auto optional(std::string_view key, Reader reader) -> Read<std::optional<typename decltype(reader(json()))::value_type>> {
    const json* value = find(key);
    if (!value) return std::nullopt;
    auto r = read_optional(*value, reader);
    if (!r) return std::unexpected(fail(key, r.error()));
    return r;
  }

 private:
  const json* find(std::string_view key) const {
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(key);
    return it == args_.end() ? nullptr : &*it;
  }
  std::string fail(std::string_view key, const std::string& reason) const {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + reason;
  }

  std::string_view command_;
  const json& args_;
};

}  // namespace

std::string describe_unexpected(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_float: return "floating point `" + plain_decimal(value.get<double>()) + "`";
    case json::value_t::string: return "string " + debug_quote(value.get_ref<const std::string&>());
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "unexpected value";
  }
}

std::expected<StreamAiCompletionArgs, Failure> stream_ai_completion(const json& args) {
  ArgBinder bind("stream_ai_completion", args);
  auto endpoint = bind.required("endpoint", read_string);
  if (!endpoint) return std::unexpected(endpoint.error());
  auto api_key = bind.optional("apiKey", read_string);
  if (!api_key) return std::unexpected(api_key.error());
  auto payload = bind.required("payload", read_ai_request);
  if (!payload) return std::unexpected(payload.error());
  return StreamAiCompletionArgs{std::move(*endpoint), std::move(*api_key), std::move(*payload)};
}

std::expected<GetAiModelsArgs, Failure> get_ai_models(const json& args) {
  ArgBinder bind("get_ai_models", args);
  auto endpoint = bind.required("endpoint", read_string);
  if (!endpoint) return std::unexpected(endpoint.error());
  auto api_key = bind.optional("apiKey", read_string);
  if (!api_key) return std::unexpected(api_key.error());
  return GetAiModelsArgs{std::move(*endpoint), std::move(*api_key)};
}

std::expected<DetectLangArgs, Failure> detect_lang_command(const json& args) {
  auto text = ArgBinder("detect_lang_command", args).required("text", read_string);
  if (!text) return std::unexpected(text.error());
  return DetectLangArgs{std::move(*text)};
}

std::expected<ReadDocumentTextArgs, Failure> read_document_text(const json& args) {
  auto path = ArgBinder("read_document_text", args).required("path", read_string);
  if (!path) return std::unexpected(path.error());
  return ReadDocumentTextArgs{std::move(*path)};
}

}  // namespace vellumbird::binding
