/*
 * Turns a command's JSON arguments into its typed argument struct, or into one failure text. Each
 * public function makes an ArgReader with its command's name and binds one argument after another,
 * returning at the first failure, so the order of the statements decides which of several mistakes
 * is reported. Nested records have their own readers here, which return bare reasons; ArgReader
 * adds the key and command when a reason passes through it. The two completion commands share
 * completion_args, so their common arguments are bound alike.
 */
#include "host/commands/binding.h"

#include <optional>
#include <string_view>

namespace vellumbird::binding {
namespace {

using nlohmann::json;

// Fields come in sorted key order and the first bad one ends the read:
// {"temperature":"hot","seed":-1} is refused for seed. Keys that match no branch are skipped.
Read<AiOptions> read_options(const json& v) {
  if (!v.is_object()) return std::unexpected(invalid_type(v, "struct AiOptions"));
  AiOptions o;
  for (const auto& [key, value] : v.items()) {
    if (key == "max_tokens") {
      // Null leaves the field without a value, the same result as leaving the key out. The other
      // optional fields in these records work the same way.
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

Read<std::map<std::string, bool>> read_bool_map(const json& v) {
  if (!v.is_object()) return std::unexpected(invalid_type(v, "a map"));
  std::map<std::string, bool> out;
  for (const auto& [key, value] : v.items()) {
    // Unlike the fields around it, an entry of this map may not be null: read_bool refuses it, and
    // one bad entry fails the whole map.
    auto r = read_bool(value);
    if (!r) return std::unexpected(r.error());
    out.emplace(key, *r);
  }
  return out;
}

Read<AiThinking> read_thinking(const json& v) {
  if (!v.is_object()) return std::unexpected(invalid_type(v, "struct AiThinking"));
  AiThinking t;
  for (const auto& [key, value] : v.items()) {
    if (key == "chat_template_kwargs") {
      // The optional reader wraps the map reader, so null gives no map at all, whereas {} gives an
      // empty one.
      auto r = read_optional(value, read_bool_map);
      if (!r) return std::unexpected(r.error());
      t.chat_template_kwargs = std::move(*r);
    } else if (key == "reasoning_effort") {
      auto r = read_optional(value, read_string);
      if (!r) return std::unexpected(r.error());
      t.reasoning_effort = std::move(*r);
    } else if (key == "think") {
      auto r = read_optional(value, read_bool);
      if (!r) return std::unexpected(r.error());
      t.think = *r;
    }
  }
  return t;
}

// Fields are read in the order the object holds its keys (sorted), unknown
// keys ignored; missing required fields are reported afterwards in the
// record's declaration order.
Read<AiRequest> read_ai_request(const json& v) {
  if (!v.is_object()) return std::unexpected(invalid_type(v, "struct AiRequest"));
  AiRequest request;
  // Required fields are gathered as optionals so that an absent key can be told from a legitimate
  // empty string or false; a plain bool could not show that "stream" was left out.
  std::optional<std::string> model, prompt;
  std::optional<bool> stream;
  for (const auto& [key, value] : v.items()) {
    if (key == "images") {
      auto r = read_optional(value, read_strings);
      if (!r) return std::unexpected(r.error());
      request.images = std::move(*r);
    } else if (key == "model") {
      // Read without read_optional, so null is refused as a wrong type rather than counted as
      // missing. The same holds for prompt and stream.
      auto r = read_string(value);
      if (!r) return std::unexpected(r.error());
      model = std::move(*r);
    } else if (key == "options") {
      auto r = read_optional(value, read_options);
      if (!r) return std::unexpected(r.error());
      // `*r` is itself an optional, so null options leave request.options empty instead of holding
      // a record with nothing set.
      request.options = *r;
    } else if (key == "prompt") {
      auto r = read_string(value);
      if (!r) return std::unexpected(r.error());
      prompt = std::move(*r);
    } else if (key == "stream") {
      auto r = read_bool(value);
      if (!r) return std::unexpected(r.error());
      stream = *r;
    } else if (key == "thinking") {
      auto r = read_optional(value, read_thinking);
      if (!r) return std::unexpected(r.error());
      request.thinking = std::move(*r);
    }
  }
  // Checked after the loop, so a wrong value is reported before a missing field: {"model":1} fails
  // on the integer, not on the absent prompt. {"stream":true} lacks two fields and names model,
  // the first in this order.
  if (!model) return std::unexpected("missing field `model`");
  if (!prompt) return std::unexpected("missing field `prompt`");
  if (!stream) return std::unexpected("missing field `stream`");
  request.model = std::move(*model);
  request.prompt = std::move(*prompt);
  request.stream = *stream;
  return request;
}

// The arguments every completion takes; failures name the reader's command.
std::expected<StreamAiCompletionArgs, Failure> completion_args(const ArgReader& bind) {
  // With both endpoint missing and apiKey wrong, endpoint is the one reported, because it is bound
  // first.
  auto endpoint = bind.required("endpoint", read_string);
  if (!endpoint) return std::unexpected(endpoint.error());
  // An absent or null key is a success that holds an empty optional; only a present value of
  // another type ends the binding here.
  auto api_key = bind.optional("apiKey", read_string);
  if (!api_key) return std::unexpected(api_key.error());
  auto payload = bind.required("payload", read_ai_request);
  if (!payload) return std::unexpected(payload.error());
  return StreamAiCompletionArgs{std::move(*endpoint), std::move(*api_key), std::move(*payload)};
}

}  // namespace

std::expected<StreamAiCompletionArgs, Failure> stream_ai_completion(const json& args) {
  return completion_args(ArgReader("stream_ai_completion", args));
}

std::expected<PooledCompletionArgs, Failure> start_pooled_completion(const json& args) {
  ArgReader bind("start_pooled_completion", args);
  // Bound ahead of the completion's own arguments, so a bad id is reported before a bad endpoint
  // or payload.
  auto id = bind.text("id");
  if (!id) return std::unexpected(id.error());
  // Passing the same reader on makes failures in the shared arguments name start_pooled_completion
  // and not stream_ai_completion.
  auto completion = completion_args(bind);
  if (!completion) return std::unexpected(completion.error());
  return PooledCompletionArgs{std::move(*id), std::move(*completion)};
}

std::expected<GetAiModelsArgs, Failure> get_ai_models(const json& args) {
  ArgReader bind("get_ai_models", args);
  auto endpoint = bind.required("endpoint", read_string);
  if (!endpoint) return std::unexpected(endpoint.error());
  auto api_key = bind.optional("apiKey", read_string);
  if (!api_key) return std::unexpected(api_key.error());
  return GetAiModelsArgs{std::move(*endpoint), std::move(*api_key)};
}

std::expected<DetectLangArgs, Failure> detect_lang_command(const json& args) {
  // The temporary reader is gone after this statement, but the result owns its string or failure
  // text and so stays valid.
  auto text = ArgReader("detect_lang_command", args).required("text", read_string);
  if (!text) return std::unexpected(text.error());
  return DetectLangArgs{std::move(*text)};
}

std::expected<ReadDocumentTextArgs, Failure> read_document_text(const json& args) {
  ArgReader bind("read_document_text", args);
  auto path = bind.required("path", read_string);
  if (!path) return std::unexpected(path.error());
  auto furniture = bind.optional("furniture", read_bool);
  if (!furniture) return std::unexpected(furniture.error());
  // `furniture` has already succeeded here, so the arrow reaches the optional inside it, and
  // value_or turns both an absent and a null argument into false.
  return ReadDocumentTextArgs{std::move(*path), furniture->value_or(false)};
}

}  // namespace vellumbird::binding
