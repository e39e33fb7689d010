/*
 * Builds the body as a JSON tree, message content first, then the required fields, then the
 * optional settings, and serializes it once at the end. A setting that is unset leaves no key,
 * rather than a null.
 */
#include "host/ai/chat_request.h"

#include <nlohmann/json.hpp>

#include "host/common/json_text.h"

namespace vellumbird::ai {

std::string chat_completion_body(const AiRequest& request) {
  using nlohmann::json;  // objects keep their keys sorted
  json content;
  // An empty image list counts as no images, so the content stays a plain string.
  if (request.images && !request.images->empty()) {
    content = json::array({json{{"type", "text"}, {"text", request.prompt}}});
    for (const std::string& image : *request.images) {
      // An image without a data URL prefix is taken as bare base64 of a PNG.
      std::string url = image.starts_with("data:") ? image : "data:image/png;base64," + image;
      content.push_back(json{{"type", "image_url"}, {"image_url", json{{"url", std::move(url)}}}});
    }
  } else {
    content = request.prompt;
  }
  json body{
      {"model", request.model},
      {"messages", json::array({json{{"role", "user"}, {"content", std::move(content)}}})},
      {"stream", request.stream},
  };
  if (request.options) {
    const AiOptions& o = *request.options;
    // Presence is tested, not the value, so a temperature of 0 is still sent.
    if (o.temperature) body["temperature"] = static_cast<double>(*o.temperature);
    if (o.top_p) body["top_p"] = static_cast<double>(*o.top_p);
    if (o.seed) body["seed"] = *o.seed;
    if (o.max_tokens) body["max_tokens"] = *o.max_tokens;
  }
  if (request.thinking) {
    const AiThinking& t = *request.thinking;
    if (t.reasoning_effort) body["reasoning_effort"] = *t.reasoning_effort;
    if (t.think) body["think"] = *t.think;
    if (t.chat_template_kwargs) body["chat_template_kwargs"] = *t.chat_template_kwargs;
  }
  return to_json_text(body);
}

}  // namespace vellumbird::ai
