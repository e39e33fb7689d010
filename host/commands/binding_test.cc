/*
 * Checks how JSON arguments become typed values and, to the letter, what the failure texts say.
 * Failures are mostly provoked through CommandService with handlers that succeed, so the text is
 * what a caller of the service gets, and an error can only come from finding or binding the
 * command. Accepted arguments are checked by calling the binding functions directly, since the
 * fake handlers discard what they are given. The two ways together cover argument order, null
 * against absent, and the limits of the number types.
 */
#include "host/commands/binding.h"

#include <gtest/gtest.h>

#include "host/commands/command_service.h"

namespace vellumbird {
namespace {

using nlohmann::json;

struct FailureCase {
  // One refused call: the command name, its arguments as JSON text, and the complete failure text
  // expected for them.
  std::string command;
  std::string args;
  std::string failure;
};

// Runs a bound call through the service with handlers that succeed, so that
// only binding can fail.
Answer bind_only(const std::string& command, const json& args) {
  // A fresh runner and service for each call, so no state passes from one case to the next. The
  // runner is declared first because the service is built on it and must be destroyed before it.
  TaskRunner runner;
  // The handlers ignore their arguments and answer with fixed values, so a successful result says
  // that binding passed but nothing about what was bound.
  CommandHandlers ok{
      .stream_ai_completion = [](StreamAiCompletionArgs, const EventEmitter&) -> Answer { return nullptr; },
      .stop_ai_completion = []() -> Answer { return nullptr; },
      .get_ai_models = [](GetAiModelsArgs) -> Answer { return json::array(); },
      .detect_lang_command = [](DetectLangArgs) -> Answer { return "auto"; },
      .read_document_text = [](ReadDocumentTextArgs) -> Answer { return ""; },
  };
  CommandService service(runner, ok);
  // The emitter drops its events; these handlers send none.
  return service.run(command, args, [](std::string_view, json) {});
}

TEST(Binding, FailureTexts) {
  // The text stops inside the payload object, which is left open so that a case can add another
  // field. The case then closes both objects: `,"images":[1]}}` ends the payload and the
  // arguments, and a case with an options object needs a third brace for that.
  const std::string p = R"("payload":{"model":"m","prompt":"p","stream":true)";
  // The number cases sit on edges of the readers. 4294967296 is one more than a u32 can hold and
  // is an invalid value, while 1e2 is a whole number written as a floating point one and is an
  // invalid type, shown as `100.0`. The cases 0.000001 and -2.5e20 check that no exponent is
  // printed for small or large numbers.
  const FailureCase cases[] = {
      {"get_ai_models", "{}",
       "invalid args `endpoint` for command `get_ai_models`: command get_ai_models missing required key endpoint"},
      {"get_ai_models", R"({"endpoint":null})",
       "invalid args `endpoint` for command `get_ai_models`: invalid type: null, expected a string"},
      {"get_ai_models", R"({"endpoint":5})",
       "invalid args `endpoint` for command `get_ai_models`: invalid type: integer `5`, expected a string"},
      {"get_ai_models", R"({"endpoint":"http://x","apiKey":false})",
       "invalid args `apiKey` for command `get_ai_models`: invalid type: boolean `false`, expected a string"},
      {"detect_lang_command", R"({"text":["a"]})",
       "invalid args `text` for command `detect_lang_command`: invalid type: sequence, expected a string"},
      {"read_document_text", R"({"path":{"p":1}})",
       "invalid args `path` for command `read_document_text`: invalid type: map, expected a string"},
      {"read_document_text", R"({"file":"a.pdf"})",
       "invalid args `path` for command `read_document_text`: command read_document_text missing required key path"},
      {"read_document_text", R"({"path":"a.pdf","furniture":"yes"})",
       "invalid args `furniture` for command `read_document_text`: invalid type: string \"yes\", expected a boolean"},
      {"read_document_text", R"({"path":"a.pdf","furniture":1})",
       "invalid args `furniture` for command `read_document_text`: invalid type: integer `1`, expected a boolean"},
      {"read_document_text", R"({"furniture":[]})",
       "invalid args `path` for command `read_document_text`: command read_document_text missing required key path"},
      // Arguments bind in order: the first failing one names the failure.
      {"stream_ai_completion", R"({"apiKey":1})",
       "invalid args `endpoint` for command `stream_ai_completion`: command stream_ai_completion missing required key "
       "endpoint"},
      {"stream_ai_completion", R"({"endpoint":"e","apiKey":1})",
       "invalid args `apiKey` for command `stream_ai_completion`: invalid type: integer `1`, expected a string"},
      {"stream_ai_completion", R"({"endpoint":"e"})",
       "invalid args `payload` for command `stream_ai_completion`: command stream_ai_completion missing required key "
       "payload"},
      {"stream_ai_completion", R"({"endpoint":"e","payload":"text"})",
       "invalid args `payload` for command `stream_ai_completion`: invalid type: string \"text\", expected struct "
       "AiRequest"},
      {"stream_ai_completion", R"({"endpoint":"e","payload":{"model":"m","prompt":"p"}})",
       "invalid args `payload` for command `stream_ai_completion`: missing field `stream`"},
      {"stream_ai_completion", R"({"endpoint":"e","payload":{"stream":true}})",
       "invalid args `payload` for command `stream_ai_completion`: missing field `model`"},
      {"stream_ai_completion", R"({"endpoint":"e","payload":{"model":"m","prompt":"p","stream":"yes"}})",
       "invalid args `payload` for command `stream_ai_completion`: invalid type: string \"yes\", expected a boolean"},
      // A wrong field is reported before a missing one.
      {"stream_ai_completion", R"({"endpoint":"e","payload":{"model":1}})",
       "invalid args `payload` for command `stream_ai_completion`: invalid type: integer `1`, expected a string"},
      {"stream_ai_completion", R"({"endpoint":"e",)" + p + R"(,"images":[1]}})",
       "invalid args `payload` for command `stream_ai_completion`: invalid type: integer `1`, expected a string"},
      {"stream_ai_completion", R"({"endpoint":"e",)" + p + R"(,"images":"abc"}})",
       "invalid args `payload` for command `stream_ai_completion`: invalid type: string \"abc\", expected a sequence"},
      {"stream_ai_completion", R"({"endpoint":"e",)" + p + R"(,"options":{"seed":-1}}})",
       "invalid args `payload` for command `stream_ai_completion`: invalid value: integer `-1`, expected u32"},
      {"stream_ai_completion", R"({"endpoint":"e",)" + p + R"(,"options":{"max_tokens":4294967296}}})",
       "invalid args `payload` for command `stream_ai_completion`: invalid value: integer `4294967296`, expected u32"},
      {"stream_ai_completion", R"({"endpoint":"e",)" + p + R"(,"options":{"seed":1.5}}})",
       "invalid args `payload` for command `stream_ai_completion`: invalid type: floating point `1.5`, expected u32"},
      {"stream_ai_completion", R"({"endpoint":"e",)" + p + R"(,"options":{"seed":1e2}}})",
       "invalid args `payload` for command `stream_ai_completion`: invalid type: floating point `100.0`, expected u32"},
      {"stream_ai_completion", R"({"endpoint":"e",)" + p + R"(,"options":{"temperature":"hot"}}})",
       "invalid args `payload` for command `stream_ai_completion`: invalid type: string \"hot\", expected f32"},
      {"stream_ai_completion", R"({"endpoint":"e",)" + p + R"(,"options":[0.7]}})",
       "invalid args `payload` for command `stream_ai_completion`: invalid type: sequence, expected struct AiOptions"},
      {"stream_ai_completion", R"({"endpoint":"e","payload":{"model":"m\"\n","prompt":1}})",
       "invalid args `payload` for command `stream_ai_completion`: invalid type: integer `1`, expected a string"},
      {"stream_ai_completion", R"({"endpoint":"e","payload":{"model":"m","prompt":0.000001}})",
       "invalid args `payload` for command `stream_ai_completion`: invalid type: floating point `0.000001`, expected a "
       "string"},
      {"stream_ai_completion", R"({"endpoint":"e","payload":{"model":"m","prompt":-2.5e20}})",
       "invalid args `payload` for command `stream_ai_completion`: invalid type: floating point "
       "`-250000000000000000000.0`, expected a string"},
  };
  for (const auto& c : cases) {
    // Parsing from text lets the JSON parser choose between unsigned, signed and floating point,
    // as it does for real input; values built in C++ could carry another number type and so give
    // another failure.
    auto answer = bind_only(c.command, json::parse(c.args));
    // Stops the test if a call was accepted, because error() may not be read from a result that
    // holds a value.
    ASSERT_FALSE(answer.has_value()) << c.command << " " << c.args;
    EXPECT_EQ(answer.error(), c.failure) << c.args;
  }
}

TEST(Binding, OptionalArgumentsAbsentOrNullAndExtraKeysIgnored) {
  // Three forms that must bind alike: the optional key absent, the key null, and the key absent
  // among keys the command doesn't use, whose values have types of their own.
  for (const char* args : {R"({"endpoint":"e"})", R"({"endpoint":"e","apiKey":null})",
                           R"({"endpoint":"e","state":1,"pdfState":{"x":1},"other":[1]})"}) {
    auto bound = binding::get_ai_models(json::parse(args));
    ASSERT_TRUE(bound.has_value()) << args;
    EXPECT_EQ(bound->endpoint, "e");
    EXPECT_FALSE(bound->api_key.has_value()) << args;
  }
}

TEST(Binding, DocumentFurnitureIsAskedForOnlyByTrue) {
  // Absent, null and false must all come out as plain false. Values of other types, such as 1 or
  // "yes", are refused instead of being converted; the failure table above covers those.
  const std::pair<const char*, bool> cases[] = {
      {R"({"path":"a.pdf"})", false},
      {R"({"path":"a.pdf","furniture":null})", false},
      {R"({"path":"a.pdf","furniture":false})", false},
      {R"({"path":"a.pdf","furniture":true})", true},
  };
  for (const auto& [args, furniture] : cases) {
    auto bound = binding::read_document_text(json::parse(args));
    ASSERT_TRUE(bound.has_value()) << args;
    EXPECT_EQ(bound->path, "a.pdf");
    EXPECT_EQ(bound->furniture, furniture) << args;
  }
}

TEST(Binding, AiRequestFieldsAndOptions) {
  // Mixes set, null, absent and unknown fields in one request, so that a field stored in the wrong
  // place or an unknown key that stops the read would show.
  auto bound = binding::stream_ai_completion(json::parse(R"({
      "endpoint": "http://localhost:11434/", "apiKey": "k",
      "payload": {"model": "m", "prompt": "p", "stream": false, "images": ["aGk=", "data:image/jpeg;base64,x"],
                  "options": {"temperature": 0.7, "top_p": null, "seed": 4294967295, "unknown": 1},
                  "extra": true}})"));
  ASSERT_TRUE(bound.has_value()) << bound.error();
  EXPECT_EQ(bound->api_key, "k");
  EXPECT_EQ(bound->payload.model, "m");
  EXPECT_FALSE(bound->payload.stream);
  ASSERT_TRUE(bound->payload.images.has_value());
  EXPECT_EQ(bound->payload.images->size(), 2u);
  ASSERT_TRUE(bound->payload.options.has_value());
  // Compared with a float literal because the reader narrows the parsed double; the double 0.7
  // would not be equal to the stored value.
  EXPECT_EQ(bound->payload.options->temperature, 0.7f);
  // top_p was given as null and max_tokens, checked below, was left out: both end up without a
  // value.
  EXPECT_FALSE(bound->payload.options->top_p.has_value());
  // The largest u32, which must still be accepted; one more is refused in the failure table.
  EXPECT_EQ(bound->payload.options->seed, 4294967295u);
  EXPECT_FALSE(bound->payload.options->max_tokens.has_value());

  // Null for a whole record means that the record is absent, not that it is present with empty
  // fields. `thinking` is not mentioned at all and gives the same result.
  auto bare = binding::stream_ai_completion(json::parse(
      R"({"endpoint":"e","payload":{"model":"m","prompt":"p","stream":true,"images":null,"options":null}})"));
  ASSERT_TRUE(bare.has_value());
  EXPECT_FALSE(bare->payload.images.has_value());
  EXPECT_FALSE(bare->payload.options.has_value());
  EXPECT_FALSE(bare->payload.thinking.has_value());
}

TEST(Binding, ThinkingFields) {
  // The null `think` and the unknown `other` must not keep the fields beside them from being read.
  auto bound = binding::stream_ai_completion(json::parse(R"({"endpoint":"e","payload":{"model":"m","prompt":"p",
      "stream":true,"thinking":{"reasoning_effort":"low","think":null,"chat_template_kwargs":{"enable_thinking":false},
      "other":1}}})"));
  ASSERT_TRUE(bound.has_value()) << bound.error();
  ASSERT_TRUE(bound->payload.thinking.has_value());
  EXPECT_EQ(bound->payload.thinking->reasoning_effort, "low");
  EXPECT_FALSE(bound->payload.thinking->think.has_value());
  EXPECT_EQ(bound->payload.thinking->chat_template_kwargs, (std::map<std::string, bool>{{"enable_thinking", false}}));

  // Each pair holds a thinking value and the reason it must be refused with. The second shows that
  // 1 is not taken for true inside the map either, and the third that the record must be an
  // object, even where the array is empty.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"think":"no"})", "invalid type: string \"no\", expected a boolean"},
      {R"({"chat_template_kwargs":{"enable_thinking":1}})", "invalid type: integer `1`, expected a boolean"},
      {R"([])", "invalid type: sequence, expected struct AiThinking"},
  };
  for (const auto& [thinking, reason] : refused) {
    // The rest of the request is complete and valid, so the thinking value is the only thing that
    // can fail.
    auto failed = binding::stream_ai_completion(
        json{{"endpoint", "e"},
             {"payload", {{"model", "m"}, {"prompt", "p"}, {"stream", true}, {"thinking", json::parse(thinking)}}}});
    ASSERT_FALSE(failed.has_value()) << thinking;
    // Looks for the reason inside the text, because the full failure also starts with the argument
    // and command names; the exact form of that prefix is checked in the failure table.
    EXPECT_NE(failed.error().find(reason), std::string::npos) << failed.error();
  }
}

TEST(Binding, UnknownCommandIsNamedAndStopTakesNoArguments) {
  // The arguments are an empty object, but the failure is about the name: an unknown command gets
  // its own text, without the "invalid args" wording.
  auto unknown = bind_only("translate_everything", json::object());
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), "command translate_everything not found");
  EXPECT_FALSE(bind_only("Stop_ai_completion", json::object()).has_value());  // names match exactly
  // Keys that would be meaningless to the command do not make it fail, since it has no arguments
  // to bind.
  EXPECT_TRUE(bind_only("stop_ai_completion", json::parse(R"({"state":null,"x":[1]})")).has_value());
}

}  // namespace
}  // namespace vellumbird
