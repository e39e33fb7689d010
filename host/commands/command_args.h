// The typed arguments of the host commands, as bound from the front end's JSON.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellumbird {

// Sampling options of a completion; a field left empty is not sent.
struct AiOptions {
  std::optional<float> temperature;
  std::optional<float> top_p;
  std::optional<std::uint32_t> seed;
  std::optional<std::uint32_t> max_tokens;
};

// Request fields that turn a reasoning model's thinking down or off. The
// front end picks the ones the configured service honours; each one present
// is sent at the request body's top level under its own name.
struct AiThinking {
  std::optional<std::string> reasoning_effort;
  std::optional<bool> think;
  std::optional<std::map<std::string, bool>> chat_template_kwargs;
};

// The `payload` of `stream_ai_completion`.
struct AiRequest {
  std::string model;
  std::string prompt;
  std::optional<std::vector<std::string>> images;
  bool stream = true;
  std::optional<AiOptions> options;
  std::optional<AiThinking> thinking{};
};

struct StreamAiCompletionArgs {
  std::string endpoint;
  std::optional<std::string> api_key;
  AiRequest payload;
};

// A completion of the pool, under the request id the page chose.
struct PooledCompletionArgs {
  std::string id;
  StreamAiCompletionArgs completion;
};

struct GetAiModelsArgs {
  std::string endpoint;
  std::optional<std::string> api_key;
};

struct DetectLangArgs {
  std::string text;
};

struct ReadDocumentTextArgs {
  std::string path;
  // Answer with the text and the page furniture apart from it, instead of
  // the bare text.
  bool furniture = false;
};

}  // namespace vellumbird
