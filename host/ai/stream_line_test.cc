/*
 * Checks what stream lines and whole response bodies are read as, against results written out by
 * hand. Most tests pass a table of lines to `check`, which sends each one through
 * `read_stream_line` and compares kind and text; thinking has a table and loop of its own. Since
 * `read_stream_line` tries the fast scanner first and falls back to the full parser, a row holds
 * for whichever of the two takes the line. Whole bodies go to `read_chat_answer` and
 * `read_service_failure` instead, which return an empty optional for input they do not recognise.
 */
#include "host/ai/stream_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumbird::ai {
namespace {

using Kind = StreamLine::Kind;

// `text` defaults to empty and is still compared, so a row that names only a kind also demands
// that no text comes back.
struct Case {
  std::string line;
  Kind kind;
  std::string text = "";
};

// Does not look at `reasoning`; rows that depend on it belong in the thinking test. Kinds are
// compared as integers so that a mismatch prints as two numbers, and the line is appended to tell
// which row failed.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const StreamLine got = read_stream_line(c.line);
    EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(c.kind)) << c.line;
    EXPECT_EQ(got.text, c.text) << c.line;
  }
}

// Trimming applies to the line, not to the JSON text inside it: the U+3000 in front goes, while
// the content " x " keeps its spaces. The lone byte E4 before "z" is a cut UTF-8 sequence and
// becomes one U+FFFD instead of spoiling the line.
TEST(ReadStreamLine, TakesTheFirstChoicesContentFromDataOrBareJsonLines) {
  check({
      {R"(data: {"choices":[{"delta":{"content":"Hi"}}]})", Kind::content, "Hi"},
      {R"({"choices":[{"delta":{"content":"bare"}}]})", Kind::content, "bare"},  // no prefix
      {"\u3000 data: {\"choices\":[{\"delta\":{\"content\":\" x \"}}]} \r", Kind::content, " x "},
      {R"(data: {"id":"c1","object":"chat.completion.chunk","choices":[{"index":0,"delta":{"content":""},"finish_reason":null}]})",
       Kind::content, ""},  // empty text is still a piece
      {R"(data: {"choices":[{"delta":{"content":"first"}},{"delta":{"content":"second"}}]})", Kind::content, "first"},
      {"data: {\"choices\":[{\"delta\":{\"content\":\"a\xE4z\"}}]}", Kind::content, "a\uFFFDz"},
      {R"(data: {"error":null,"choices":[{"delta":{"content":"ok"}}]})", Kind::content, "ok"},
  });
}

// "data: " loses its space in trimming, so like "data:" it no longer has the prefix and fails as
// JSON. The shape check covers every choice, so a good first piece is dropped when a later choice
// has no delta.
TEST(ReadStreamLine, LinesWithoutAPieceMeanNothing) {
  check({
      {"", Kind::nothing},
      {" \t\u00A0", Kind::nothing},
      {": keep-alive", Kind::nothing},
      {"event: message", Kind::nothing},
      {"id: 7", Kind::nothing},
      {"retry: 1000", Kind::nothing},
      {"data:", Kind::nothing},
      {"data: ", Kind::nothing},
      {R"(data:{"choices":[{"delta":{"content":"no space"}}]})", Kind::nothing},  // "data:" alone is no prefix
      {R"(data: {"choices":[{"delta":{"role":"assistant"}}]})", Kind::nothing},   // role-only first chunk
      {R"(data: {"choices":[{"delta":{"content":null},"finish_reason":"stop"}]})", Kind::nothing},
      {R"(data: {"choices":[],"usage":{"prompt_tokens":3}})", Kind::nothing},               // usage chunk
      {R"(data: {"choices":[{"index":0,"message":{"content":"whole"}}]})", Kind::nothing},  // not streamed
      {R"(data: {"choices":[{"delta":{"content":"a"}},{"index":1}]})", Kind::nothing},      // a choice without delta
      {R"(data: {"choices":[{"delta":{"content":5}}]})", Kind::nothing},
      {R"(data: {"id":5,"choices":[{"delta":{"content":"a"}}]})", Kind::nothing},
      {R"(data: {"choices":[{"delta":{"content":"cut)", Kind::nothing},
      {R"(data: {"choices":[{"delta":{"content":"a"}}]} extra)", Kind::nothing},
      {"data:  [DONE]x", Kind::nothing},
  });
}

// `reasoning_content` is looked up first, so "first" wins although `reasoning` stands before it in
// the line. Text content, even empty, makes the kind `content` with the thinking beside it; with
// null content the kind is `reasoning`. Thinking that is empty or not text counts as none.
TEST(ReadStreamLine, ThinkingComesFromEitherReasoningMember) {
  const struct {
    std::string line;
    Kind kind;
    std::string content;
    std::string reasoning;
  } cases[] = {
      {R"(data: {"choices":[{"delta":{"reasoning_content":"let me see"}}]})", Kind::reasoning, "", "let me see"},
      {R"(data: {"choices":[{"delta":{"content":"","reasoning":"hmm"}}]})", Kind::content, "", "hmm"},
      {R"(data: {"choices":[{"delta":{"content":null,"reasoning":"hmm","reasoning_content":"first"}}]})",
       Kind::reasoning, "", "first"},
      {R"(data: {"choices":[{"delta":{"content":"Hi","reasoning":null}}]})", Kind::content, "Hi", ""},
      {R"(data: {"choices":[{"delta":{"reasoning":5}}]})", Kind::nothing, "", ""},
      {R"(data: {"choices":[{"delta":{"reasoning_content":""}}]})", Kind::nothing, "", ""},
  };
  for (const auto& c : cases) {
    const StreamLine got = read_stream_line(c.line);
    EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(c.kind)) << c.line;
    EXPECT_EQ(got.text, c.content) << c.line;
    EXPECT_EQ(got.reasoning, c.reasoning) << c.line;
  }
}

TEST(ReadStreamLine, WholeAnswersAndFailureBodies) {
  const auto answer = read_chat_answer(
      R"({"id":"x","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant","content":"Bonjour",)"
      R"("reasoning_content":"simple"},"finish_reason":"stop"}]})");
  // Stops the test here when there is no answer, because the next lines dereference it.
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->content, "Bonjour");
  EXPECT_EQ(answer->reasoning, "simple");
  EXPECT_EQ(read_chat_answer(R"({"choices":[{"message":{"content":null,"reasoning":"only"}}]})")->reasoning, "only");
  // Each body fails at a different step: not JSON, not an object, no choices, a `delta` where
  // `message` is needed, or content that is neither text nor null.
  for (const char* other : {"", "[]", R"({"choices":[]})", R"({"choices":[{"delta":{"content":"x"}}]})",
                            R"({"choices":[{"message":{"content":5}}]})", "<html>", R"({"error":"x"})"})
    EXPECT_FALSE(read_chat_answer(other).has_value()) << other;

  EXPECT_EQ(read_service_failure(R"({"error":{"message":"model not found","type":"invalid_request_error"}})"),
            "model not found");
  EXPECT_EQ(read_service_failure(R"({"error":"model 'x' not found, try pulling it first"})"),
            "model 'x' not found, try pulling it first");
  EXPECT_EQ(read_service_failure(R"({"object":"error","message":"too long","code":400})"), "too long");
  // Valid JSON is not enough: a `detail` member is not a known failure shape, and a null `error`
  // means no failure.
  for (const char* other : {"bad key", R"({"detail":"nope"})", "[1]", R"({"error":null})"})
    EXPECT_FALSE(read_service_failure(other).has_value()) << other;
}

TEST(ReadStreamLine, RecognisesTheEndMarker) {
  check({{"data: [DONE]", Kind::done}, {"  data: [DONE]\r", Kind::done}, {"[DONE]", Kind::done}});
}

// An error object without a `message` is given back as its own JSON text, as with {"code":500}. A
// failure is looked for before the chunk's shape, so "stopped" wins over the content "x" in the
// same line.
TEST(ReadStreamLine, RecognisesFailuresReportedInTheStream) {
  check({
      {R"(data: {"error":{"message":"model crashed","type":"api_error","code":null}})", Kind::error, "model crashed"},
      {R"(data: {"error":"out of memory"})", Kind::error, "out of memory"},
      {R"({"error":{"message":"bare line"}})", Kind::error, "bare line"},
      {R"(data: {"object":"error","message":"vllm says no","type":"BadRequestError","code":400})", Kind::error,
       "vllm says no"},
      {R"(error: {"code":500,"message":"the context is full","type":"server_error"})", Kind::error,
       "the context is full"},
      {R"(data: {"error":{"code":500}})", Kind::error, R"({"code":500})"},
      {R"(data: {"choices":[{"delta":{"content":"x"}}],"error":{"message":"stopped"}})", Kind::error, "stopped"},
  });
}

// Excess depth is reported wherever it occurs, even when the data is a bare array that could never
// be a chunk. 1e400 overflows a double, so the whole text fails to parse and the line means
// nothing, even with the number under `error`.
TEST(ReadStreamLine, HostileJsonIsReportedOrIgnoredNeverFollowed) {
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const std::string too_deep = "the service sent JSON nested deeper than 256 levels";
  check({
      {R"(data: {"error":)" + deep + "}", Kind::error, too_deep},
      {R"(error: {"message":)" + deep + "}", Kind::error, too_deep},
      {"data: " + deep, Kind::error, too_deep},
      {R"(data: {"choices":[{"delta":{"content":1e400}}]})", Kind::nothing},
      {R"(data: {"error":1e400})", Kind::nothing},
  });
}

}  // namespace
}  // namespace vellumbird::ai
