#include "host/ai/stream_chunk_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ai/stream_line.h"

namespace vellumbird::ai {
namespace {

// Whether the fast reader must take the line itself or leave it to the full
// parser; either way its outcome must be the full parser's.
enum class Reader { fast, full };

struct Case {
  std::string line;
  Reader reader;
};

std::string describe(const StreamLine& line) {
  return std::to_string(static_cast<int>(line.kind)) + " text=[" + line.text + "] reasoning=[" + line.reasoning + "]";
}

TEST(ReadUsualStreamLine, AgreesWithTheFullParserOrLeavesTheLineToIt) {
  const std::string deep =
      "data: {\"choices\":[{\"delta\":{\"content\":\"x\",\"n\":" + std::string(40, '[') + std::string(40, ']') + "}}]}";
  const std::vector<Case> cases = {
      // The usual shapes, members in any order, unknown members skipped.
      {R"(data: {"id":"c1","object":"chat.completion.chunk","created":1700000000,"model":"m","choices":[{"index":0,"delta":{"content":"Hi"},"finish_reason":null}]})",
       Reader::fast},
      {R"(data: {"choices":[{"finish_reason":null,"delta":{"role":"assistant","content":""},"index":0}],"id":null})",
       Reader::fast},
      {R"({"choices":[{"delta":{"content":"bare"}}]})", Reader::fast},
      {" \tdata: {\"choices\":[{\"delta\":{\"content\":\" x \"}}]} \r\n", Reader::fast},
      {R"(data: {"choices":[{"delta":{"content":null},"finish_reason":"stop"}],"usage":{"prompt_tokens":3,"completion_tokens":-2.5e-3,"total":1E+2}})",
       Reader::fast},
      {R"(data: {"choices":[],"usage":{"prompt_tokens":3}})", Reader::fast},
      {R"(data: {"choices":[{"delta":{"content":"first"}},{"delta":{"content":"second"},"finish_reason":"length"}]})",
       Reader::fast},
      {R"(data: {"choices":[{"delta":{"content":"a"}},{"index":1}]})", Reader::fast},  // a choice without delta
      {R"(data: {"choices":[{"delta":{"content":"a"}},{"delta":{"content":5}}]})", Reader::fast},
      {R"(data: {"choices":[{"delta":{"content":"a"}},7]})", Reader::fast},
      {R"(data: {"choices":{"0":{"delta":{"content":"a"}}}})", Reader::fast},
      {R"(data: {"choices":[{"delta":[]}]})", Reader::fast},
      {R"(data: {"choices":[{"delta":{"content":"a"},"finish_reason":1}]})", Reader::fast},
      {R"(data: {"id":5,"choices":[{"delta":{"content":"a"}}]})", Reader::fast},
      {R"(data: {"model":"m"})", Reader::fast},
      {R"(data: {"error":null,"object":"chunk","choices":[{"delta":{"content":"ok"}}]})", Reader::fast},
      {R"(data: {"error":false,"choices":[{"delta":{"content":"ok"}}]})", Reader::fast},
      {R"(data: {"object":7,"message":"m","choices":[{"delta":{"content":"ok"}}]})", Reader::fast},
      // Thinking, in either field, before or beside the answer.
      {R"(data: {"choices":[{"delta":{"reasoning_content":"hmm","content":null}}]})", Reader::fast},
      {R"(data: {"choices":[{"delta":{"content":"ans","reasoning":"why"}}]})", Reader::fast},
      {R"(data: {"choices":[{"delta":{"reasoning_content":"","reasoning":"second name"}}]})", Reader::fast},
      {R"(data: {"choices":[{"delta":{"reasoning_content":3,"reasoning":"second name"}}]})", Reader::fast},
      {R"(data: {"choices":[{"delta":{"reasoning":"b","reasoning_content":"a"}}]})", Reader::fast},
      {R"(data: {"choices":[{"delta":{"reasoning":""}}]})", Reader::fast},
      {R"(data: {"choices":[{"delta":{"content":"x"}},{"delta":{"reasoning":"not first"}}]})", Reader::fast},
      // Escapes, \u surrogate pairs, NUL, raw UTF-8 of every length.
      {R"(data: {"choices":[{"delta":{"content":"q\"b\\s\/f\b\f\n\r\t!"}}]})", Reader::fast},
      {R"(data: {"choices":[{"delta":{"content":"\u00e9\u4E2D\ud83d\ude00\u0000end"}}]})", Reader::fast},
      {"data: {\"choices\":[{\"delta\":{\"content\":\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\x7F\"}}]}", Reader::fast},
      {"data: {\"x\":\"\xC3\xA9\",\"choices\":[{\"delta\":{\"content\":\"y\"}}]}", Reader::fast},
      // Lone or reversed surrogates and bad escapes: malformed for both.
      {R"(data: {"choices":[{"delta":{"content":"\ud83d"}}]})", Reader::full},
      {R"(data: {"choices":[{"delta":{"content":"\ude00\ud83d"}}]})", Reader::full},
      {R"(data: {"choices":[{"delta":{"content":"\ud83d\u0041"}}]})", Reader::full},
      {R"(data: {"choices":[{"delta":{"content":"\x41"}}]})", Reader::full},
      {R"(data: {"choices":[{"delta":{"content":"\u12G4"}}]})", Reader::full},
      {"data: {\"choices\":[{\"delta\":{\"content\":\"tab\there\"}}]}", Reader::full},  // raw control character
      // Invalid UTF-8 anywhere: the full reader replaces it.
      {"data: {\"choices\":[{\"delta\":{\"content\":\"a\xE4z\"}}]}", Reader::full},
      {"data: {\"choices\":[{\"delta\":{\"content\":\"\xED\xA0\x80\"}}]}", Reader::full},  // UTF-8 surrogate
      {"data: {\"choices\":[{\"delta\":{\"content\":\"\xC0\xAF\"}}]}", Reader::full},      // overlong
      {"data: {\"x\":\"\xFF\",\"choices\":[{\"delta\":{\"content\":\"y\"}}]}", Reader::full},
      {"data: {\"choices\":[{\"delta\":{\"content\":\"cut \xF0\x9F\x98\"}}]}", Reader::full},
      // Other white space at the ends.
      {"\u3000 data: {\"choices\":[{\"delta\":{\"content\":\" x \"}}]} \u00A0", Reader::full},
      // Failures the service reports.
      {R"(data: {"error":{"message":"overloaded","code":503}})", Reader::full},
      {R"(data: {"choices":[{"delta":{"content":"a"}}],"error":"late"})", Reader::full},
      {R"(data: {"error":0,"choices":[{"delta":{"content":"a"}}]})", Reader::full},
      {R"(data: {"object":"error","message":"bad"})", Reader::full},
      {R"(data: {"object":"error","message":5,"choices":[{"delta":{"content":"a"}}]})", Reader::full},
      {R"(error: {"message":"gone"})", Reader::full},
      // Repeated and escaped keys: the full parser keeps the last value.
      {R"(data: {"choices":[{"delta":{"content":"a","content":"b"}}]})", Reader::full},
      {R"(data: {"choices":[{"delta":{"content":"a"}}],"choices":[]})", Reader::full},
      {R"(data: {"error":"x","error":null,"choices":[{"delta":{"content":"a"}}]})", Reader::full},
      {R"(data: {"choices":[{"delta":{"c\u006fntent":"esc"}}]})", Reader::full},
      // Numbers: the grammar, and overflow at the edge of the double range.
      {R"(data: {"n":1e400,"choices":[{"delta":{"content":"a"}}]})", Reader::full},
      {"data: {\"n\":" + std::string(400, '9') + ",\"choices\":[{\"delta\":{\"content\":\"a\"}}]}", Reader::full},
      {R"(data: {"n":01,"choices":[{"delta":{"content":"a"}}]})", Reader::full},
      {R"(data: {"n":1.,"choices":[{"delta":{"content":"a"}}]})", Reader::full},
      {R"(data: {"n":-,"choices":[{"delta":{"content":"a"}}]})", Reader::full},
      {R"(data: {"n":18446744073709551616,"m":-9223372036854775809,"choices":[{"delta":{"content":"a"}}]})",
       Reader::fast},
      // Malformed or cut JSON, trailing text, other lines.
      {R"(data: {"choices":[{"delta":{"content":"cut)", Reader::full},
      {R"(data: {"choices":[{"delta":{"content":"a"}}]} extra)", Reader::full},
      {R"(data: {"choices":[{"delta":{"content":"a"}},]})", Reader::full},
      {R"(data: {"choices":[{"delta":{"content":"a"}}],})", Reader::full},
      {R"(data: {"a":tru,"choices":[]})", Reader::full},
      {R"(data:{"choices":[{"delta":{"content":"no space"}}]})", Reader::full},
      {"data: [DONE]", Reader::full},
      {": keep-alive", Reader::full},
      {"", Reader::full},
      {"data: \"text\"", Reader::full},
      // Nesting: deep unknown members are left to the full parser's depth check.
      {deep, Reader::full},
      {"data: {\"choices\":[{\"delta\":{\"content\":\"x\"}}],\"n\":" + std::string(300, '[') + std::string(300, ']') +
           "}",
       Reader::full},
  };
  int fast = 0;
  for (const Case& c : cases) {
    const StreamLine full = read_stream_line_in_full(c.line);
    const auto usual = read_usual_stream_line(c.line);
    EXPECT_EQ(usual.has_value(), c.reader == Reader::fast) << c.line;
    if (usual) {
      ++fast;
      EXPECT_EQ(*usual, full) << c.line << "\n fast: " << describe(*usual) << "\n full: " << describe(full);
    }
    EXPECT_EQ(read_stream_line(c.line), full) << c.line;
  }
  EXPECT_GT(fast, 20);
}

TEST(ReadUsualStreamLine, DecodesTextExactly) {
  // Beside agreeing with the full parser, the outcome itself is checked, so a
  // fault shared by both cannot hide.
  const auto line = read_usual_stream_line(
      R"(data: {"choices":[{"delta":{"reasoning_content":"th\u00e9","content":"a\"\\\n\ud83d\ude00\u0000z"}}]})");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->kind, StreamLine::Kind::content);
  EXPECT_EQ(line->text, std::string("a\"\\\n\xF0\x9F\x98\x80") + '\0' + "z");
  EXPECT_EQ(line->reasoning, "th\xC3\xA9");
}

}  // namespace
}  // namespace vellumbird::ai
