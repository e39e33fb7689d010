// Argument binding of every command, fed JSON read from the input (and each
// member of an object, so nested shapes reach the binders too): a binder
// either binds or fails with its documented text, and a bound value is what
// the JSON held. describe_unexpected writes numbers that read back exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/commands/binding.h"
#include "host/common/json_parse.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using nlohmann::json;
namespace binding = vellumbird::binding;

// Each binder has its own result type, hence the template. A bound value passes at once; a failure
// must open with the fixed words and name the command that was called.
template <class Bound>
void check_failure(const Bound& bound, std::string_view command) {
  if (bound) return;
  const std::string& text = bound.error();
  FUZZ_CHECK(text.starts_with("invalid args `"));
  FUZZ_CHECK(text.find("` for command `" + std::string(command) + "`: ") != std::string::npos);
}

// The at lookups are checks too: if a binder accepts args that lack the key or are no object,
// nlohmann::json throws, and the uncaught exception ends the run as a broken property does.
void bind_all(const json& args) {
  const auto completion = binding::stream_ai_completion(args);
  check_failure(completion, "stream_ai_completion");
  if (completion) {
    FUZZ_CHECK(args.at("endpoint") == completion->endpoint);
    FUZZ_CHECK(args.at("payload").at("model") == completion->payload.model);
    FUZZ_CHECK(args.at("payload").at("prompt") == completion->payload.prompt);
    FUZZ_CHECK(args.at("payload").at("stream") == completion->payload.stream);
  }
  const auto pooled = binding::start_pooled_completion(args);
  check_failure(pooled, "start_pooled_completion");
  if (pooled) {
    FUZZ_CHECK(args.at("id") == pooled->id);
    FUZZ_CHECK(args.at("endpoint") == pooled->completion.endpoint);
    FUZZ_CHECK(args.at("payload").at("prompt") == pooled->completion.payload.prompt);
  }
  const auto models = binding::get_ai_models(args);
  check_failure(models, "get_ai_models");
  if (models) FUZZ_CHECK(args.at("endpoint") == models->endpoint);
  const auto detect = binding::detect_lang_command(args);
  check_failure(detect, "detect_lang_command");
  if (detect) FUZZ_CHECK(args.at("text") == detect->text);
  const auto read = binding::read_document_text(args);
  check_failure(read, "read_document_text");
  if (read) FUZZ_CHECK(args.at("path") == read->path);
}

void check_description(const json& value) {
  const std::string text = binding::describe_unexpected(value);
  FUZZ_CHECK(!text.empty());
  if (value.is_number_float()) {
    const std::string_view prefix = "floating point `";
    FUZZ_CHECK(text.starts_with(prefix) && text.ends_with('`'));
    // Cuts the number out from between the backticks. For "floating point `1.5`" the prefix is 16
    // characters of 20, so 20 - 16 - 1 = 3 are kept: "1.5".
    const std::string digits = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    // strtod would accept an exponent as well, so plain decimal notation needs a check of its own.
    FUZZ_CHECK(digits.find_first_of("eE") == std::string::npos);
    // Exact equality on purpose: a text rounded to too few digits reads back as a neighbouring
    // double and fails here.
    FUZZ_CHECK(std::strtod(digits.c_str(), nullptr) == value.get<double>());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = vellumbird::parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  bind_all(*parsed);
  check_description(*parsed);
  if (parsed->is_structured()) {
    for (const json& member : *parsed) {
      bind_all(member);
      check_description(member);
      // Iterating a JSON scalar yields the scalar itself, so without this test it would be
      // described a second time. Values at this depth are described but not bound.
      if (member.is_structured())
        for (const json& inner : member) check_description(inner);
    }
  }
  return 0;
}
