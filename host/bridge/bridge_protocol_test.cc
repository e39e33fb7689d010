/*
 * Checks the wire format in both directions without a page or a bridge. Envelopes are built as
 * JSON and given to the parser, and produced messages are parsed again before comparing, so key
 * order and escaping style do not matter. The bootstrap script is checked as text only; it is not
 * run.
 */
#include "host/bridge/bridge_protocol.h"

#include <gtest/gtest.h>

namespace vellumbird::bridge {
namespace {

using nlohmann::json;

std::string envelope(const std::string& token, const json& body) {
  return json{{"token", token}, {"body", body}}.dump();
}

TEST(BridgeProtocol, ParsesReadyAndInvoke) {
  const std::string token = new_token();
  EXPECT_EQ(token.size(), 64u);
  // A second token must differ, which a fixed or repeated value would fail.
  EXPECT_NE(token, new_token());

  auto ready = parse_page_message(envelope(token, {{"kind", "ready"}}), token);
  ASSERT_TRUE(ready.has_value());
  EXPECT_TRUE(std::holds_alternative<Ready>(*ready));

  auto call = parse_page_message(
      envelope(token, {{"kind", "invoke"}, {"id", 7}, {"cmd", "get_ai_models"}, {"args", {{"endpoint", "e"}}}}), token);
  // Stops the test here on failure, because the lines below read the value.
  ASSERT_TRUE(call.has_value());
  const auto& invoke = std::get<Invoke>(*call);
  EXPECT_EQ(invoke.id, 7u);
  EXPECT_EQ(invoke.command, "get_ai_models");
  EXPECT_EQ(invoke.args, (json{{"endpoint", "e"}}));

  // Leaves args out altogether; the parser must still supply an empty object.
  auto no_args = parse_page_message(envelope(token, {{"kind", "invoke"}, {"id", 1}, {"cmd", "x"}}), token);
  ASSERT_TRUE(no_args.has_value());
  EXPECT_EQ(std::get<Invoke>(*no_args).args, json::object());
}

TEST(BridgeProtocol, RefusesWrongTokensAndMalformedMessages) {
  const std::string token = new_token();
  const json good = {{"kind", "invoke"}, {"id", 1}, {"cmd", "x"}};
  // Most entries break one thing in an otherwise valid message, so each reaches its own check. The
  // shifted token keeps its 64 characters and gets as far as the byte comparison. The id
  // 9007199254740992 is 2^53, one above the largest accepted. The hand-written entry closes the
  // envelope early and goes on with more text, which a strict JSON parser refuses as a whole.
  const std::string cases[] = {
      "",
      "not json",
      "[]",
      json{{"body", good}}.dump(),            // no token
      envelope(token.substr(1) + "0", good),  // another token
      envelope("", good),
      json{{"token", token}, {"body", good.dump()}}.dump(),  // body as text
      json{{"token", token}, {"body", json::array()}}.dump(),
      json{{"token", token}}.dump(),
      // A message that is not JSON text leaves the envelope unreadable.
      "{\"token\":\"" + token + "\",\"body\":{\"kind\":\"ready\"}},\"x\":{}",
      envelope(token, {{"kind", "shout"}}),
      envelope(token, {{"id", 1}, {"cmd", "x"}}),
      envelope(token, {{"kind", "invoke"}, {"id", 0}, {"cmd", "x"}}),
      envelope(token, {{"kind", "invoke"}, {"id", -3}, {"cmd", "x"}}),
      envelope(token, {{"kind", "invoke"}, {"id", 1.5}, {"cmd", "x"}}),
      envelope(token, {{"kind", "invoke"}, {"id", 9007199254740992}, {"cmd", "x"}}),
      envelope(token, {{"kind", "invoke"}, {"id", "1"}, {"cmd", "x"}}),
      envelope(token, {{"kind", "invoke"}, {"id", 1}}),
      envelope(token, {{"kind", "invoke"}, {"id", 1}, {"cmd", 5}}),
      envelope(token, {{"kind", "invoke"}, {"id", 1}, {"cmd", "x"}, {"args", json::array()}}),
  };
  // Prints the text on failure, as the cases have no names.
  for (const auto& text : cases) EXPECT_FALSE(parse_page_message(text, token).has_value()) << text;
}

TEST(BridgeProtocol, MessagesReachThePageAsData) {
  // A failure text that would break out of a script if pasted as code.
  const std::string hostile = "\"); window.pwned = 1; (\"\u2028</script>\\";
  const std::string message = answer_message(3, std::unexpected(hostile));
  // Getting the same text back after parsing shows that the quotes, the backslash and the U+2028
  // line separator were all escaped or carried as string content.
  EXPECT_EQ(json::parse(message), (json{{"kind", "answer"}, {"id", 3}, {"ok", false}, {"failure", hostile}}));

  EXPECT_EQ(json::parse(answer_message(4, json{{"a", nullptr}})),
            (json{{"kind", "answer"}, {"id", 4}, {"ok", true}, {"value", {{"a", nullptr}}}}));
  // The byte 0xff is never valid in UTF-8; it must arrive as the replacement character U+FFFD
  // instead of making the whole event fail.
  EXPECT_EQ(json::parse(event_message("ai_response", "\xff piece")),
            (json{{"kind", "event"}, {"event", "ai_response"}, {"payload", "\uFFFD piece"}}));
}

TEST(BridgeProtocol, BootstrapCarriesTheTokenOnly) {
  const std::string script = bootstrap_script("abc123", false);
  EXPECT_NE(script.find("const token = \"abc123\";"), std::string::npos);
  EXPECT_NE(script.find("automation: false,"), std::string::npos);
  // The sample token has no @ and neither does the rest of the script, so finding none proves that
  // both placeholders were filled in.
  EXPECT_EQ(script.find('@'), std::string::npos);
  EXPECT_NE(bootstrap_script("t", true).find("automation: true,"), std::string::npos);
}

}  // namespace
}  // namespace vellumbird::bridge
