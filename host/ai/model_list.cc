#include "host/ai/model_list.h"

#include "host/common/json_parse.h"

namespace vellumbird::ai {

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
    json kind_value = nullptr;
    if (kind != entry.end()) {
      if (!kind->is_string() && !kind->is_null()) return fail;
      kind_value = *kind;
    }
    models.push_back(json{{"id", *id}, {"object", std::move(kind_value)}});
  }
  return models;
}

}  // namespace vellumbird::ai
