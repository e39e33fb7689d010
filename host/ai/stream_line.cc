#include "host/ai/stream_line.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "host/ai/stream_chunk_scan.h"
#include "host/common/json_parse.h"
#include "host/common/json_text.h"
#include "host/common/unicode_text.h"

namespace vellumbird::ai {
namespace {

using nlohmann::json;

bool text_or_null(const json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() || it->is_string();
}

// The message of a reported failure: a text as it is, an object's
// `message`, anything else as its JSON text.
std::string failure_message(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object()) {
    const auto message = value.find("message");
    if (message != value.end() && message->is_string()) return message->get<std::string>();
  }
  return to_json_text(value);
}

// The failure a stream chunk reports, if it reports one.
std::optional<std::string> reported_failure(const json& doc) {
  if (!doc.is_object()) return std::nullopt;
  const auto error = doc.find("error");
  if (error != doc.end() && !error->is_null() && *error != false) return failure_message(*error);
  const auto object = doc.find("object");
  const auto message = doc.find("message");
  if (object != doc.end() && *object == "error" && message != doc.end() && message->is_string())
    return message->get<std::string>();
  return std::nullopt;
}

// A reasoning model's thinking in a delta or message: servers name it
// `reasoning_content` (DeepSeek's API, vLLM, llama.cpp) or `reasoning`
// (Ollama, OpenRouter).
std::string reasoning_text(const json& part) {
  for (const char* key : {"reasoning_content", "reasoning"}) {
    const auto it = part.find(key);
    if (it != part.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
      return it->get<std::string>();
  }
  return {};
}

// True when `doc` has the shape of a stream chunk: `choices` a list whose
// every entry has a `delta` object with a text-or-null `content`, a
// text-or-null `finish_reason`, and a text-or-null `id`.
bool is_stream_chunk(const json& doc) {
  if (!doc.is_object() || !text_or_null(doc, "id")) return false;
  const auto choices = doc.find("choices");
  if (choices == doc.end() || !choices->is_array()) return false;
  for (const json& choice : *choices) {
    if (!choice.is_object() || !text_or_null(choice, "finish_reason")) return false;
    const auto delta = choice.find("delta");
    if (delta == choice.end() || !delta->is_object() || !text_or_null(*delta, "content")) return false;
  }
  return true;
}

// Service JSON as a value; a text nested too deep to be handled safely
// cannot be read, so it is reported rather than taken as a harmless line.
std::expected<json, StreamLine> read_service_json(std::string_view text) {
  auto parsed = parse_json(text);
  if (parsed) return std::move(*parsed);
  if (parsed.error() == too_deep_failure())
    return std::unexpected(StreamLine{StreamLine::Kind::error, "the service sent " + parsed.error()});
  return json(json::value_t::discarded);
}

}  // namespace

StreamLine read_stream_line(std::string_view raw) {
  if (auto usual = read_usual_stream_line(raw)) return std::move(*usual);
  return read_stream_line_in_full(raw);
}

StreamLine read_stream_line_in_full(std::string_view raw) {
  const std::string text = utf8_lossy(raw);
  const std::string_view line = trim_white_space(text);
  if (line.empty()) return {};

  if (line.starts_with("error:")) {
    std::string_view value = line.substr(6);
    if (value.starts_with(' ')) value.remove_prefix(1);
    const auto parsed = read_service_json(value);
    if (!parsed) return parsed.error();
    const json& doc = *parsed;
    if (doc.is_string()) return {StreamLine::Kind::error, doc.get<std::string>()};
    if (doc.is_object()) {
      if (auto failure = reported_failure(doc)) return {StreamLine::Kind::error, std::move(*failure)};
      return {StreamLine::Kind::error, failure_message(doc)};
    }
    return {};
  }

  const std::string_view data = line.starts_with("data: ") ? line.substr(6) : line;
  if (data == "[DONE]") return {StreamLine::Kind::done, {}};
  const auto parsed = read_service_json(data);
  if (!parsed) return parsed.error();
  const json& doc = *parsed;
  if (auto failure = reported_failure(doc)) return {StreamLine::Kind::error, std::move(*failure)};
  if (!is_stream_chunk(doc)) return {};
  const json& choices = doc["choices"];
  if (choices.empty()) return {};
  const json& delta = choices[0]["delta"];
  std::string reasoning = reasoning_text(delta);
  const json content = delta.value("content", json());
  if (content.is_string()) return {StreamLine::Kind::content, content.get<std::string>(), std::move(reasoning)};
  if (!reasoning.empty()) return {StreamLine::Kind::reasoning, {}, std::move(reasoning)};
  return {};
}

std::optional<ChatAnswer> read_chat_answer(std::string_view body) {
  const auto doc = parse_json(utf8_lossy(body));
  if (!doc || !doc->is_object()) return std::nullopt;
  const auto choices = doc->find("choices");
  if (choices == doc->end() || !choices->is_array() || choices->empty()) return std::nullopt;
  const json& choice = choices->front();
  if (!choice.is_object()) return std::nullopt;
  const auto message = choice.find("message");
  if (message == choice.end() || !message->is_object()) return std::nullopt;
  const auto content = message->find("content");
  if (content != message->end() && !content->is_string() && !content->is_null()) return std::nullopt;
  return ChatAnswer{.content = content != message->end() && content->is_string() ? content->get<std::string>() : "",
                    .reasoning = reasoning_text(*message)};
}

std::optional<std::string> read_service_failure(std::string_view body) {
  const auto doc = parse_json(utf8_lossy(body));
  if (!doc) return std::nullopt;
  return reported_failure(*doc);
}

}  // namespace vellumbird::ai
