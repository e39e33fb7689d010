/*
 * Pins the JSON that goes out, mostly as exact text so that key order, escaping and number format
 * are covered too, and in parsed form where only the values matter. The helpers build one base
 * request whose prompt holds quotes and a non-ASCII character: the quotes must come out escaped,
 * the character as it is.
 */
#include "host/ai/chat_request.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vellumbird::ai {
namespace {

// An argument left out stays unset, which the body must keep apart from zero.
AiOptions options(std::optional<float> temperature, std::optional<float> top_p = std::nullopt,
                  std::optional<std::uint32_t> seed = std::nullopt,
                  std::optional<std::uint32_t> max_tokens = std::nullopt) {
  AiOptions o;
  o.temperature = temperature;
  o.top_p = top_p;
  o.seed = seed;
  o.max_tokens = max_tokens;
  return o;
}

// Inside this function the parameter `options` hides the helper of that name.
AiRequest request(std::optional<std::vector<std::string>> images = std::nullopt,
                  std::optional<AiOptions> options = std::nullopt) {
  return AiRequest{
      .model = "qwen2.5:7b", .prompt = "译: \"hi\"", .images = std::move(images), .stream = true, .options = options};
}

TEST(ChatCompletionBody, WithoutImagesTheContentIsThePromptText) {
  const std::string plain =
      R"({"messages":[{"content":"译: \"hi\"","role":"user"}],"model":"qwen2.5:7b","stream":true})";
  EXPECT_EQ(chat_completion_body(request()), plain);
  EXPECT_EQ(chat_completion_body(request(std::vector<std::string>{})), plain);
}

TEST(ChatCompletionBody, ImagesFollowTheTextPartInOrder) {
  // The first image is bare base64 and gains the PNG prefix; the second is a data URL already and
  // keeps its JPEG type.
  const std::string body =
      chat_completion_body(request(std::vector<std::string>{"iVBORw0KGgo=", "data:image/jpeg;base64,/9j/4AAQ"}));
  EXPECT_EQ(body, R"({"messages":[{"content":[{"text":"译: \"hi\"","type":"text"},)"
                  R"({"image_url":{"url":"data:image/png;base64,iVBORw0KGgo="},"type":"image_url"},)"
                  R"({"image_url":{"url":"data:image/jpeg;base64,/9j/4AAQ"},"type":"image_url"}],"role":"user"}],)"
                  R"("model":"qwen2.5:7b","stream":true})");
}

TEST(ChatCompletionBody, OptionsAreSentOnlyWhenSetWithTheir32BitValues) {
  EXPECT_EQ(chat_completion_body(request(std::nullopt, options(0.7f))),
            R"({"messages":[{"content":"译: \"hi\"","role":"user"}],"model":"qwen2.5:7b","stream":true,)"
            R"("temperature":0.699999988079071})");
  // Zero values must appear in the body, since only unset options are dropped. The seed is the
  // largest 32-bit unsigned value, which would turn negative if it passed through a signed 32-bit
  // type.
  const auto all =
      nlohmann::json::parse(chat_completion_body(request(std::nullopt, options(0.0f, 0.9f, 4294967295u, 0u))));
  EXPECT_EQ(all.dump(), R"({"max_tokens":0,"messages":[{"content":"译: \"hi\"","role":"user"}],"model":"qwen2.5:7b",)"
                        R"("seed":4294967295,"stream":true,"temperature":0.0,"top_p":0.8999999761581421})");
  // Options present but empty: nothing added, never null.
  EXPECT_EQ(chat_completion_body(request(std::nullopt, options(std::nullopt))), chat_completion_body(request()));
}

TEST(ChatCompletionBody, ThinkingFieldsAreSentAtTheTopLevelOnlyWhenSet) {
  AiRequest r = request();
  // A thinking block with no field set must leave the body as if there were none.
  r.thinking = AiThinking{};
  EXPECT_EQ(chat_completion_body(r), chat_completion_body(request()));
  // `think` is false on purpose: a set field is sent even when its value is false.
  r.thinking =
      AiThinking{.reasoning_effort = "none", .think = false, .chat_template_kwargs = {{{"enable_thinking", false}}}};
  const auto body = nlohmann::json::parse(chat_completion_body(r));
  EXPECT_EQ(body["reasoning_effort"], "none");
  EXPECT_EQ(body["think"], false);
  EXPECT_EQ(body["chat_template_kwargs"], (nlohmann::json{{"enable_thinking", false}}));
}

TEST(ChatCompletionBody, TheStreamFlagIsSentUnchanged) {
  // The helper sets the flag to true, so the false found below can come only from this override.
  AiRequest r = request();
  r.stream = false;
  EXPECT_NE(chat_completion_body(r).find(R"("stream":false)"), std::string::npos);
}

}  // namespace
}  // namespace vellumbird::ai
