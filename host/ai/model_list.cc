/*
 * Reads a model list in one pass: the text is parsed, its outer shape checked, and then the
 * entries of `data` are checked and rebuilt in turn from the few members that are kept. One entry
 * with a bad `id` or `object` fails the whole list. An unusable owner or context length only
 * leaves that member out of its entry.
 */
#include "host/ai/model_list.h"

#include "host/common/json_parse.h"

#include <cstdint>
#include <optional>

namespace vellumbird::ai {
namespace {

// The model's context window in tokens, where the service names it: vLLM's
// `max_model_len`, llama.cpp's `meta.n_ctx_train`, or `context_length` /
// `context_window` (LM Studio, OpenRouter and proxies).
std::optional<std::uint64_t> context_length(const nlohmann::json& entry) {
  // A negative, fractional or text value is not an unsigned number, and 0 counts as not named.
  const auto positive = [](const nlohmann::json* value) -> std::optional<std::uint64_t> {
    if (value && value->is_number_unsigned() && value->get<std::uint64_t>() > 0) return value->get<std::uint64_t>();
    return std::nullopt;
  };
  // The pointer aims into `object`, so it is good only while that entry lives.
  const auto member = [](const nlohmann::json& object, const char* key) -> const nlohmann::json* {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  };
  // The first usable number wins: `context_length` 0 beside `max_model_len` 32768 gives 32768.
  for (const char* key : {"context_length", "max_model_len", "context_window"})
    if (auto n = positive(member(entry, key))) return n;
  if (const auto* meta = member(entry, "meta")) return positive(member(*meta, "n_ctx_train"));
  return std::nullopt;
}

}  // namespace

std::expected<nlohmann::json, std::monostate> read_model_list(std::string_view body) {
  using nlohmann::json;
  const auto fail = std::unexpected(std::monostate{});
  const auto parsed = parse_json(body);
  if (!parsed || !parsed->is_object()) return fail;
  const json& doc = *parsed;
  const auto object = doc.find("object");
  const auto data = doc.find("data");
  if (object == doc.end() || !object->is_string() || data == doc.end() || !data->is_array()) return fail;
  json models = json::array();
  for (const json& entry : *data) {
    if (!entry.is_object()) return fail;
    const auto id = entry.find("id");
    if (id == entry.end() || !id->is_string()) return fail;
    const auto kind = entry.find("object");
    // Stays null when the entry has no `object`, so the member is written either way.
    json kind_value = nullptr;
    if (kind != entry.end()) {
      if (!kind->is_string() && !kind->is_null()) return fail;
      kind_value = *kind;
    }
    json model{{"id", *id}, {"object", std::move(kind_value)}};
    // An owner that is not text, such as 7, is dropped and the entry kept.
    if (const auto owner = entry.find("owned_by"); owner != entry.end() && owner->is_string())
      model["owned_by"] = *owner;
    if (const auto context = context_length(entry)) model["context_length"] = *context;
    models.push_back(std::move(model));
  }
  return models;
}

}  // namespace vellumbird::ai
