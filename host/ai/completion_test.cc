// `stream_ai_completion` and `stop_ai_completion` against the scripted
// server on loopback, through the command service as the host wires them.
#include <gtest/gtest.h>

#include "host/ai/ai_test_support.h"
#include "host/ai/charset_decoding.h"
#include "host/ai/completion_task.h"

namespace vellumbird::ai {
namespace {

using namespace testing_support;
using test_server::Ending;
using test_server::Framing;
using test_server::Reply;
using test_server::Scenario;
using test_server::ScriptedAiServer;
using test_server::Write;

// The path run_completion appends to the endpoint. It is both the route the scripted server
// answers and the tail of the address expected in error texts.
const std::string kChat = "/v1/chat/completions";

// Several replies for the one path answer successive requests, which lets a second start receive a
// different stream from the first.
Scenario chat(std::vector<Reply> replies) { return Scenario{{{kChat, std::move(replies)}}}; }

// Covers answer text only; tests that expect ai_reasoning write their events out in full.
std::vector<Event> pieces_then(const std::vector<std::string>& pieces, Event last) {
  std::vector<Event> events;
  for (const std::string& p : pieces) events.push_back({"ai_response", p});
  events.push_back(std::move(last));
  return events;
}

// On a successful status this event is sent only after the transfer completed cleanly, so
// expecting it also asserts that the body did not break off.
const Event kDone{"ai_done", nullptr};

// Host and server are new for each test, but the lines captured in out and err add up over the
// cases of one test. That is why some checks look at the last line inside a loop and at the total
// after it.
class CompletionTest : public ::testing::Test {
 protected:
  // Starts a completion with `args`; the call answers null at once.
  void start(json args, EventLog& log) {
    // Null means only that the arguments were accepted. An unusable endpoint or a failing service
    // is reported later, as an event in the log, so tests have to wait for the events to learn how
    // the completion went.
    EXPECT_EQ(host_.call("stream_ai_completion", std::move(args), log.emitter()), json(nullptr));
  }
  void start(EventLog& log) { start(completion_args(server_.url()), log); }
  // Null is the answer whether or not a completion is running, so a test may also call this after
  // the end to show that nothing happens.
  void stop() { EXPECT_EQ(host_.call("stop_ai_completion", json::object()), json(nullptr)); }

  AiHost host_;
  ScriptedAiServer server_;
};

TEST_F(CompletionTest, StreamsEveryPieceThenDoneHoweverTheServiceFramesAndCutsTheStream) {
  // The lines real servers send: a role-only first chunk, comments, an empty
  // piece, a usage chunk with no choices, CRLF line ends, multi-byte text.
  const std::string body =
      ": keep-alive\r\n\r\n"
      "data: "
      "{\"id\":\"c\",\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\"},\"finish_reason\":null}]}\r\n\r\n"
      "data: {\"id\":\"c\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\"你好\"},\"finish_reason\":null}]}\r\n\r\n"
      "event: message\n"
      "data: {\"id\":\"c\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\"\"},\"finish_reason\":null}]}\n\n"
      "data: {\"id\":\"c\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\", 世界 😀\"},\"finish_reason\":null}]}\n\n"
      "data: {\"id\":\"c\",\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n"
      "data: {\"id\":\"c\",\"choices\":[],\"usage\":{\"prompt_tokens\":5,\"completion_tokens\":3}}\n\n"
      "data: [DONE]\n\n";
  // The comment, role-only, finish and usage lines give no event, while the empty content string
  // gives an empty piece. "[DONE]" adds nothing either: ai_done comes from the clean end of the
  // body.
  const auto expected = pieces_then({"你好", "", ", 世界 😀"}, kDone);
  // Builds a new reply for each case, so the cuts and framing of one case cannot carry over into
  // the next.
  const auto base = [&] {
    Reply r;
    r.headers = {{"Content-Type", "text/event-stream"}};
    r.writes = {Write{body}};
    return r;
  };
  struct Case {
    std::string name;
    Reply reply;
  };
  std::vector<Case> cases = {
      {"one write", base()},
      {"byte by byte", base().split_every(1)},
      {"every 5 bytes", base().split_every(5)},
      {"with Content-Length", base().split_every(64).framed(Framing::content_length)},
      {"until the connection closes", base().split_every(64).framed(Framing::until_close)},
  };
  // Cuts inside the multi-byte characters and between CR and LF.
  const std::size_t in_chinese = body.find("你好") + 1;
  // The emoji takes four bytes in UTF-8, so adding 2 lands in its middle, just as adding 1 lands
  // inside the three-byte first character of the Chinese text.
  const std::size_t in_emoji = body.find("😀") + 2;
  // The search finds the CR, so one more is the position between CR and LF. It starts at the
  // Chinese text, which puts this offset between the other two and keeps the three cuts in rising
  // order.
  const std::size_t in_crlf = body.find("\r\n", body.find("你好")) + 1;
  cases.push_back({"cut inside characters and CRLF", base().cut_at({in_chinese, in_crlf, in_emoji})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.set_scenario(chat({c.reply}));
    EventLog log;
    start(log);
    EXPECT_EQ(log.wait_for_end(), expected);
    // The end event is sent from inside the running task. Only once the host is idle can the
    // second comparison show that no further event followed it.
    ASSERT_TRUE(host_.wait_idle());
    EXPECT_EQ(log.events(), expected);  // nothing after the end
  }
  // The abort notice goes to out and the "API Error" lines go to err, so a completion that ends
  // well leaves both empty, here over all the cases together.
  EXPECT_TRUE(host_.out.get().empty());
  EXPECT_TRUE(host_.err.get().empty());
}

TEST_F(CompletionTest, SendsOneRequestAsBuiltFromTheArguments) {
  server_.set_scenario(chat({Reply::sse({"ok"})}));
  struct Case {
    std::string name;
    json args;
    // No value means the header must be absent altogether, not present with an empty value.
    std::optional<std::string> authorization;
    json body;
  };
  // Without images the content is a plain string. With images it becomes an array of parts, the
  // prompt first, as the last case spells out.
  const json plain_message = json::array({{{"role", "user"}, {"content", "p"}}});
  // Trailing slashes of the endpoint are dropped, so the target stays the same. The key loses its
  // surrounding whitespace, and a key of spaces alone counts as none. The temperature passes
  // through a float: the float nearest 0.7 reads back as 0.699999988079071. An image without a
  // data prefix is labelled image/png, a full data URL goes out unchanged, and pdfState does not
  // reach the service.
  const std::vector<Case> cases = {
      {"apiKey absent, endpoint with three slashes",
       json{{"endpoint", server_.url() + "///"}, {"payload", {{"model", "m"}, {"prompt", "p"}, {"stream", true}}}},
       std::nullopt,
       {{"model", "m"}, {"messages", plain_message}, {"stream", true}}},
      {"apiKey null, images empty, temperature only",
       json{{"endpoint", server_.url()},
            {"apiKey", nullptr},
            {"payload",
             {{"model", "m"},
              {"prompt", "p"},
              {"stream", true},
              {"images", json::array()},
              {"options", {{"temperature", 0.7}}}}}},
       std::nullopt,
       {{"model", "m"}, {"messages", plain_message}, {"stream", true}, {"temperature", 0.699999988079071}}},
      {"apiKey of spaces, images null",
       json{{"endpoint", server_.url()},
            {"apiKey", "   "},
            {"payload", {{"model", "m"}, {"prompt", "p"}, {"stream", true}, {"images", nullptr}}}},
       std::nullopt,
       {{"model", "m"}, {"messages", plain_message}, {"stream", true}}},
      {"apiKey with spaces around, two images",
       json{
           {"endpoint", server_.url() + "/"},
           {"apiKey", " sk-local \t"},
           {"pdfState", "ignored"},
           {"payload",
            {{"model", "m"}, {"prompt", "p"}, {"stream", true}, {"images", {"iVBOR", "data:image/jpeg;base64,/9j/"}}}}},
       "Bearer sk-local",
       {{"model", "m"},
        {"messages",
         json::array({{{"role", "user"},
                       {"content", json::array({
                                       {{"type", "text"}, {"text", "p"}},
                                       {{"type", "image_url"}, {"image_url", {{"url", "data:image/png;base64,iVBOR"}}}},
                                       {{"type", "image_url"}, {"image_url", {{"url", "data:image/jpeg;base64,/9j/"}}}},
                                   })}}})},
        {"stream", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the recorded requests, so the count below belongs to this case alone; the scenario
    // set before the loop stays in force.
    server_.reset();
    EventLog log;
    start(c.args, log);
    EXPECT_EQ(log.wait_for_end(), pieces_then({"ok"}, kDone));
    ASSERT_TRUE(host_.wait_idle());
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, kChat);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Authorization"), c.authorization);
    // libcurl can add "Expect: 100-continue" to a larger POST by itself and then hold the body
    // back while it waits for an interim answer. None of these requests may carry it.
    EXPECT_EQ(r.header("Expect"), std::nullopt);
    EXPECT_EQ(json::parse(r.body), c.body);
    EXPECT_EQ(r.body, json::parse(r.body).dump());  // keys sorted, compact
  }
}

TEST_F(CompletionTest, ANonSuccessStatusEndsWithItsBodyDecodedInItsCharset) {
  // body holds the raw bytes the server sends and text the UTF-8 shown to the user. They differ in
  // length once a charset is decoded, and the log counts the raw ones.
  struct Case {
    int status;
    std::string content_type, body, text, status_text;
  };
  // An object without an error member is shown as it came. The eight GBK bytes decode to four
  // characters, yet the log says 8 bytes. In the last case the byte order mark is dropped and the
  // stray FF byte becomes U+FFFD. The empty body leaves the bare prefix "API Error: ".
  const std::vector<Case> cases = {
      {401, "text/plain", "invalid api key", "invalid api key", "401 Unauthorized"},
      // The usual JSON error object is shown as its message.
      {404, "application/json; charset=utf-8", R"({"error":{"message":"model \"x\" not found","type":"api_error"}})",
       R"(model "x" not found)", "404 Not Found"},
      {404, "application/json", R"({"error":"model 'qwen3' not found, try pulling it first"})",
       "model 'qwen3' not found, try pulling it first", "404 Not Found"},
      {400, "application/json", R"({"detail":"no"})", R"({"detail":"no"})", "400 Bad Request"},
      {500, "text/plain; charset=gbk", "\xC4\xA3\xD0\xCD\xB4\xED\xCE\xF3", "模型错误", "500 Internal Server Error"},
      {400, "text/plain; charset=iso-8859-1", "caf\xE9", "café", "400 Bad Request"},
      {503, "text/html", "", "", "503 Service Unavailable"},
      {429, "text/plain", "\xEF\xBB\xBFslow down \xFF", "slow down \uFFFD", "429 Too Many Requests"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    server_.set_scenario(chat({Reply::body(c.status, c.body, c.content_type)}));
    EventLog log;
    start(log);
    EXPECT_EQ(log.wait_for_end(), (std::vector<Event>{{"ai_error", "API Error: " + c.text}}));
    ASSERT_TRUE(host_.wait_idle());
    // The log names the status and the size, never the service's text.
    EXPECT_EQ(host_.err.get().back(), "API Error: HTTP " + c.status_text + " (body of " +
                                          std::to_string(c.body.size()) + " bytes, not logged)");
  }
  // One line for each failed completion: a second line for the same failure would pass the check
  // inside the loop and show only here.
  EXPECT_EQ(host_.err.get().size(), cases.size());
}

TEST_F(CompletionTest, ALongNonSuccessBodyIsShownCutOnACharacterBoundary) {
  // A service echoing a whole document back: 3 MiB of three-byte characters.
  std::string huge;
  while (huge.size() < 3 * 1024 * 1024) huge += "错";
  // The body never ends: the client stops reading at its bound.
  server_.set_scenario(chat(
      {Reply::body(500, huge, "text/plain").split_every(64 * 1024).framed(Framing::chunked).end_with(Ending::hang)}));
  EventLog log;
  start(log);
  // Grows by whole three-byte characters while three more bytes still fit in kMaxShownText. If the
  // limit is no multiple of three, one or two bytes stay unused rather than splitting a character.
  // The ellipsis is added on top of the limit.
  std::string shown;
  while (shown.size() + 3 <= kMaxShownText) shown += "错";
  EXPECT_EQ(log.wait_for_end(), (std::vector<Event>{{"ai_error", "API Error: " + shown + "\u2026"}}));
  ASSERT_TRUE(host_.wait_idle());
  // The chunk that fills the last of the 16384 bytes marks the body as cut and stops the transfer.
  // The log can therefore only say "at least" that many, since the true size was never learned.
  EXPECT_EQ(host_.err.get(), (std::vector<std::string>{"API Error: HTTP 500 Internal Server Error (body of at least " +
                                                       std::to_string(kMaxErrorBody) + " bytes, not logged)"}));
  // The server leaves this reply hanging, so a close seen here comes from the client giving up the
  // transfer.
  EXPECT_TRUE(server_.wait_for_client_close(0, 5s));
}

TEST_F(CompletionTest, NoTextOfTheRequestOrTheServiceReachesTheLog) {
  const std::string prompt = "Translate: the confidential merger terms of Vellum & Co.";
  const std::string key = "sk-do-not-log-0123456789";
  struct Case {
    std::string name;
    Reply reply;
    std::string error;
  };
  // Valid JSON on its own, which matters for the two cases: the first appends text that breaks the
  // JSON, so the whole body is shown, while the second sends it intact, so only the message is
  // shown.
  const std::string echoed = R"({"error":{"message":"context too long: )" + prompt + R"("}})";
  const std::vector<Case> cases = {
      {"a non-success body echoing the prompt and the key",
       Reply::body(400, echoed + " Authorization: Bearer " + key, "application/json"),
       "API Error: " + echoed + " Authorization: Bearer " + key},
      {"a failure in the stream echoing the prompt",
       [&] {
         // False leaves out the end marker, so the failure comes while the stream is still open,
         // after one piece has already been emitted.
         Reply r = Reply::sse({"partial answer"}, false);
         r.writes.push_back(Write{"data: " + echoed + "\n\n"});
         return r;
       }(),
       "API Error: context too long: " + prompt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.set_scenario(chat({c.reply}));
    EventLog log;
    json args = completion_args(server_.url(), prompt);
    args["apiKey"] = key;
    start(args, log);
    const auto events = log.wait_for_end();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (Event{"ai_error", c.error}));  // the user still reads the service's message
    ASSERT_TRUE(host_.wait_idle());
  }
  // 11 is the length of "API Error: ". Taking it off the expected event text leaves the size of
  // the body or message itself. That holds because these texts are plain ASCII and short enough to
  // be shown uncut.
  EXPECT_EQ(host_.err.get(),
            (std::vector<std::string>{"API Error: HTTP 400 Bad Request (body of " +
                                          std::to_string(cases[0].error.size() - 11) + " bytes, not logged)",
                                      "API Error: failure reported in the stream (message of " +
                                          std::to_string(cases[1].error.size() - 11) + " bytes, not logged)"}));
  // The exact match above already settles err. This loop extends the search to out and prints the
  // offending line. The words searched for come from the prompt, the key and the piece emitted
  // before the failure.
  for (const auto& lines : {host_.err.get(), host_.out.get()})
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find("confidential"), std::string::npos) << line;
      EXPECT_EQ(line.find(key), std::string::npos) << line;
      EXPECT_EQ(line.find("partial answer"), std::string::npos) << line;
    }
}

TEST_F(CompletionTest, ARequestThatCannotBeMadeEndsWithTheClientsDescription) {
  // Nothing should be listening on this port, so the address is well formed but connecting fails,
  // which separates a failed send from an address that is refused beforehand.
  const std::string closed = "http://127.0.0.1:" + std::to_string(unused_port());
  struct Case {
    std::string endpoint, description;
  };
  // The first two endpoints reach the transfer and fail there; the extra slashes do not show in
  // the reported address. The last two are turned down by service_address before any transfer. An
  // empty endpoint leaves no address to name, and "localhost:11434" lacks a scheme but is still
  // named.
  const std::vector<Case> cases = {
      {closed, "error sending request for url (" + closed + "/v1/chat/completions)"},
      {closed + "//", "error sending request for url (" + closed + "/v1/chat/completions)"},
      {"", "builder error"},
      {"localhost:11434", "builder error for url (localhost:11434/v1/chat/completions)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    EventLog log;
    start(completion_args(c.endpoint), log);  // still answers null
    EXPECT_EQ(log.wait_for_end(), (std::vector<Event>{{"ai_error", c.description}}));
    ASSERT_TRUE(host_.wait_idle());
  }
}

TEST_F(CompletionTest, AConnectionLostBeforeTheHeadIsARequestThatCouldNotBeSent) {
  Reply lost;
  lost.drop_before_head = true;
  server_.set_scenario(chat({lost}));
  EventLog log;
  start(log);
  EXPECT_EQ(log.wait_for_end(),
            (std::vector<Event>{{"ai_error", "error sending request for url (" + server_.url() + kChat + ")"}}));
  // The server did receive the request, yet the client reports a failed send because no head came
  // back. The count of 1 also shows that the POST was not repeated.
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(CompletionTest, ABrokenStreamEndsWithAnErrorAfterThePiecesAlreadyEmitted) {
  const std::string address = server_.url() + kChat;
  const Event body_error{"ai_error", "request or response body error for url (" + address + ")"};
  struct Case {
    std::string name;
    Reply reply;
    std::vector<Event> events;
  };
  const auto two_pieces = [] { return Reply::sse({"a", "b"}, /*done=*/false); };
  Reply cut_chunk = two_pieces();
  // The chunk header announces hexadecimal 40, which is 64 bytes, but only 11 follow before the
  // connection drops. The transfer therefore fails in the middle of a chunk and in the middle of a
  // line.
  cut_chunk.writes.push_back(Write{"40\r\ndata: {\"cho", {}, /*raw=*/true});
  cut_chunk.ending = Ending::drop;
  // Where the body breaks off, the pieces already emitted stand and one error follows. The
  // reader's finish is not called then, so a half-received line is not read as if it were the last
  // one.
  const std::vector<Case> cases = {
      {"chunked, connection dropped", two_pieces().end_with(Ending::drop), pieces_then({"a", "b"}, body_error)},
      {"chunked, cut inside a chunk", cut_chunk, pieces_then({"a", "b"}, body_error)},
      {"connection reset", two_pieces().end_with(Ending::reset), pieces_then({"a", "b"}, body_error)},
      {"Content-Length not reached",
       two_pieces().framed(Framing::content_length).header("Content-Length", "100000").end_with(Ending::drop),
       pieces_then({"a", "b"}, body_error)},
      // A body delimited by the connection's close ends cleanly when it closes.
      {"until close, closed", two_pieces().framed(Framing::until_close), pieces_then({"a", "b"}, kDone)},
      {"an error line, then [DONE] and more",
       [] {
         // The failure line stops the reader, and its false return stops the transfer. The content
         // and end marker written after it can neither add a piece nor turn the result into
         // ai_done.
         Reply r = Reply::sse({"a"}, false);
         r.writes.push_back(
             Write{"data: {\"error\":{\"message\":\"CUDA out of memory\",\"type\":\"server_error\"}}\n\n"});
         r.writes.push_back(Write{test_server::sse_content_line("never")});
         r.writes.push_back(Write{"data: [DONE]\n\n"});
         return r;
       }(),
       pieces_then({"a"}, {"ai_error", "API Error: CUDA out of memory"})},
      {"an error field line",
       [] {
         // Here "error" is the field name of the line itself and the object after it has no outer
         // error member. It must count as a failure just like the nested form in a data line.
         Reply r = Reply::sse({"a"}, false);
         r.writes.push_back(
             Write{"error: {\"code\":400,\"message\":\"the request exceeds the available context "
                   "size\",\"type\":\"exceed_context_size_error\"}\n\n"});
         return r;
       }(),
       pieces_then({"a"}, {"ai_error", "API Error: the request exceeds the available context size"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.set_scenario(chat({c.reply}));
    EventLog log;
    start(log);
    EXPECT_EQ(log.wait_for_end(), c.events);
    ASSERT_TRUE(host_.wait_idle());
    EXPECT_EQ(log.events(), c.events);
  }
}

TEST_F(CompletionTest, AnswersThatAreNoStreamAreReadWhole) {
  // The thinking comes after the content in this JSON, but it is emitted first, in the same order
  // as for a streamed line.
  const std::string whole =
      R"({"id":"x","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant","content":"whole",)"
      R"("reasoning_content":"think first"},"finish_reason":"stop"}]})";
  const std::string html = "<html><body>Sign in to the proxy</body></html>";
  struct Case {
    std::string name;
    Reply reply;
    // Sent to the service as the payload's stream field. How the answer is read does not depend on
    // it, so a whole completion is accepted for either value.
    bool stream;
    std::vector<Event> events;
  };
  // Reading the body whole takes a complete transfer, no stream line, at least one byte and a type
  // other than text/event-stream. The last two cases each miss a condition, the type in one and
  // the size in the other, and so end with ai_done instead of the "neither a stream nor a chat
  // completion" error.
  const std::vector<Case> cases = {
      {"a whole completion, asked for or not",
       Reply::body(200, whole),
       false,
       {{"ai_reasoning", "think first"}, {"ai_response", "whole"}, kDone}},
      {"a whole completion for a stream request, cut into writes",
       Reply::body(200, whole).split_every(7),
       true,
       {{"ai_reasoning", "think first"}, {"ai_response", "whole"}, kDone}},
      {"a JSON failure with status 200",
       Reply::body(200, "{\n  \"error\": {\"message\": \"context too long\"}\n}\n"),
       true,
       {{"ai_error", "API Error: context too long"}}},
      {"something else",
       Reply::body(200, html, "text/html"),
       true,
       {{"ai_error", "the service answered with neither a stream nor a chat completion (text/html, " +
                         std::to_string(html.size()) + " bytes) for url (" + server_.url() + "/v1/chat/completions)"}}},
      // A stream that carries nothing readable still ends as a stream.
      {"nothing readable in a stream",
       Reply::body(200, "hello\nnot json\n: comment\ndata:{}\n", "text/event-stream"),
       true,
       {kDone}},
      {"empty body", Reply::body(200, "", "application/json"), true, {kDone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.set_scenario(chat({c.reply}));
    EventLog log;
    start(completion_args(server_.url(), "p", {{"stream", c.stream}}), log);
    EXPECT_EQ(log.wait_for_end(), c.events);
  }
}

TEST_F(CompletionTest, ThinkingSentApartFromTheAnswerArrivesAsItsOwnEvents) {
  Reply reply;
  reply.headers = {{"Content-Type", "text/event-stream"}};
  // Thinking is accepted under both names, reasoning_content and reasoning. The first delta also
  // has an empty content string, which gives an empty ai_response after its thinking; the null
  // content of the second gives none.
  for (const std::string delta : {R"({"role":"assistant","content":"","reasoning_content":"The user"})",
                                  R"({"content":null,"reasoning":" wants French."})", R"({"content":"Bonjour"})"})
    reply.writes.push_back(Write{"data: {\"choices\":[{\"delta\":" + delta + "}]}\n\n"});
  reply.writes.push_back(Write{"data: [DONE]\n\n"});
  server_.set_scenario(chat({reply}));
  EventLog log;
  start(log);
  EXPECT_EQ(log.wait_for_end(), (std::vector<Event>{{"ai_reasoning", "The user"},
                                                    {"ai_response", ""},
                                                    {"ai_reasoning", " wants French."},
                                                    {"ai_response", "Bonjour"},
                                                    kDone}));
}

TEST_F(CompletionTest, ALineLongerThanSixteenMebibytesEndsTheCompletionWithAnError) {
  // Skipping it would lose part of the translation and report success.
  const Event too_long{"ai_error",
                       "the service sent a line longer than 16 MiB for url (" + server_.url() + kChat + ")"};
  // 17 MiB is one more than the limit, and the write has no line feed. The limit therefore has to
  // be noticed on a line still being received, not on a finished one.
  const auto long_line = [] {
    Reply r = Reply::sse({"before"}, false);
    r.writes.push_back(Write{"data: " + std::string(17 * 1024 * 1024, 'x')});
    return r;
  };
  struct Case {
    std::string name;
    Reply reply;
  };
  const std::vector<Case> cases = {
      {"followed by more lines and the end",
       [&] {
         // This reply goes on with a readable line and the end marker. "after" must not appear and
         // ai_done must not follow, because the reader stays stopped once a line has been too
         // long.
         Reply r = long_line();
         r.writes.push_back(Write{"\n\n" + test_server::sse_content_line("after") + "data: [DONE]\n\n"});
         return r.split_every(256 * 1024);
       }()},
      // The completion ends as soon as the line passes the limit, without
      // waiting for a line feed or for the body's end.
      {"then the service goes quiet", long_line().split_every(256 * 1024).end_with(Ending::hang)},
      {"as the last line", long_line().split_every(256 * 1024).framed(Framing::content_length)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts the server's record afresh, so index 0 in the wait for the client's close below means
    // this case's connection.
    server_.reset();
    server_.set_scenario(chat({c.reply}));
    EventLog log;
    start(log);
    EXPECT_EQ(log.wait_for_end(), pieces_then({"before"}, too_long));
    ASSERT_TRUE(host_.wait_idle());
    EXPECT_EQ(log.events(), pieces_then({"before"}, too_long));
    EXPECT_TRUE(server_.wait_for_client_close(0, 5s));
  }
}

TEST_F(CompletionTest, ARedirectToAnotherOriginIsRefusedBeforeAnythingIsSentThere) {
  // Both other servers would answer with a piece if they were reached. A redirect that was
  // followed would thus show twice: as a wrong event in the log and as a request recorded there.
  ScriptedAiServer elsewhere(chat({Reply::sse({"stolen"})}), 0, "127.0.0.2");
  ScriptedAiServer next_door(chat({Reply::sse({"stolen"})}));  // 127.0.0.1, another port
  const std::string port = std::to_string(server_.port());
  const auto redirect = [](int status, std::string location) {
    Reply r = Reply::body(status, "moved");
    r.header("Location", std::move(location));
    return r;
  };
  struct Case {
    std::string name;
    Scenario scenario;
    std::string target;
    // How many requests the first server must have seen: 2 where the first hop stays within the
    // origin and is followed, 1 where the very first redirect is refused.
    std::size_t requests_here;
  };
  const std::vector<Case> cases = {
      {"307 to another loopback host", chat({redirect(307, elsewhere.url() + kChat)}), elsewhere.url() + kChat, 1},
      // The same server under another name: a second request would show here.
      {"308 to localhost", chat({redirect(308, "http://localhost:" + port + kChat)}),
       "http://localhost:" + port + kChat, 1},
      {"302 to another port", chat({redirect(302, next_door.url() + kChat)}), next_door.url() + kChat, 1},
      {"301 to https on the same host and port", chat({redirect(301, "https://127.0.0.1:" + port + kChat)}),
       "https://127.0.0.1:" + port + kChat, 1},
      {"scheme-relative", chat({redirect(307, "//127.0.0.2:" + std::to_string(elsewhere.port()) + "/v1/x")}),
       elsewhere.url() + "/v1/x", 1},
      {"after a hop within the origin",
       Scenario{{{kChat, {redirect(307, "/v1/moved")}}, {"/v1/moved", {redirect(307, elsewhere.url() + kChat)}}}},
       elsewhere.url() + kChat, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.reset();
    server_.set_scenario(c.scenario);
    EventLog log;
    json args = completion_args(server_.url(), "Translate: a private letter");
    args["apiKey"] = "sk-1";
    start(args, log);
    // The address named first is the one the completion started with, even in the case where a hop
    // within the origin came before the refused one.
    EXPECT_EQ(log.wait_for_end(),
              (std::vector<Event>{{"ai_error", "redirect to another origin refused for url (" + server_.url() + kChat +
                                                   "): the service redirected to " + c.target}}));
    ASSERT_TRUE(host_.wait_idle());
    EXPECT_EQ(server_.requests().size(), c.requests_here);
  }
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_TRUE(next_door.requests().empty());
  // A refused redirect is reported to the user but is no "API Error", so it writes no log line.
  EXPECT_TRUE(host_.err.get().empty());
}

TEST_F(CompletionTest, ARedirectWithinTheOriginIsFollowedWithTheWholeRequest) {
  // Status 307 requires the method and body to be repeated, whereas after a 302 clients commonly
  // turn a POST into a GET. The location is a path with a query, resolved against the same origin,
  // and the query has to arrive too.
  Reply moved = Reply::body(307, "");
  moved.header("Location", "/v2/chat/completions?from=v1");
  server_.set_scenario(Scenario{{{kChat, {moved}}, {"/v2/chat/completions", {Reply::sse({"ok"})}}}});
  EventLog log;
  json args = completion_args(server_.url(), "p");
  args["apiKey"] = "sk-1";
  start(args, log);
  EXPECT_EQ(log.wait_for_end(), pieces_then({"ok"}, kDone));
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, "/v2/chat/completions?from=v1");
  EXPECT_EQ(requests[1].body, requests[0].body);
  // The key may travel with the second request because scheme, host and port have not changed.
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer sk-1");
}

TEST_F(CompletionTest, DoneWithTheConnectionLeftOpenKeepsTheCompletionRunningUntilAStop) {
  server_.set_scenario(chat({Reply::sse({"a"}).end_with(Ending::hang)}));
  EventLog log;
  start(log);
  ASSERT_TRUE(log.wait_for_count(1));
  // Leaves time for the end marker to be read. If it ended the completion, the host would be idle
  // by now and the next check would fail.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(host_.state.busy());
  stop();
  EXPECT_TRUE(host_.wait_idle());
  EXPECT_TRUE(server_.wait_for_client_close(0, 1s));
  // Neither ai_done nor ai_error follows: an aborted transfer returns without sending anything,
  // and the abort gate holds back any event still on its way.
  EXPECT_EQ(log.events(), (std::vector<Event>{{"ai_response", "a"}}));
  EXPECT_EQ(host_.out.get(), (std::vector<std::string>{"AI Task Aborted."}));
}

TEST_F(CompletionTest, AStopEndsTheTransferAtOnceWhetherWaitingForTheHeadOrForTheNextChunk) {
  struct Case {
    std::string name;
    Reply reply;
    std::vector<Event> before_stop;
  };
  const std::vector<Case> cases = {
      {"waiting for the head", Reply::hang(), {}},
      {"stream idle", Reply::sse({"a"}, false).end_with(Ending::hang), {{"ai_response", "a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.reset();
    server_.set_scenario(chat({c.reply}));
    EventLog log;
    start(log);
    // Both waits make sure the stop hits the intended moment. The request has arrived and the
    // expected pieces are out; while waiting for the head that count is 0, so the request alone
    // decides.
    ASSERT_TRUE(server_.wait_for_requests(1, 5s));
    ASSERT_TRUE(log.wait_for_count(c.before_stop.size()));
    std::this_thread::sleep_for(300ms);  // let the transfer settle into its wait
    // Taken before the stop call, so the measured time includes the call itself.
    const auto stopped = std::chrono::steady_clock::now();
    stop();
    // Asserted rather than expected, because client_closed is dereferenced below and has a value
    // only once the close was seen.
    ASSERT_TRUE(server_.wait_for_client_close(0, 5s));
    ASSERT_TRUE(host_.wait_idle());
    // Measured precisely by the benchmark; here only far from curl's 1 s tick.
    EXPECT_LT(*server_.requests()[0].client_closed - stopped, 500ms);
    EXPECT_EQ(log.events(), c.before_stop);
  }
  // The parentheses choose the constructor taking a count: two copies of the notice, one for each
  // case's stop.
  EXPECT_EQ(host_.out.get(), (std::vector<std::string>(2, "AI Task Aborted.")));
  // Nothing runs now: a stop prints nothing and emits nothing.
  stop();
  EXPECT_EQ(host_.out.get().size(), 2u);
}

TEST_F(CompletionTest, AStartWhileAnotherStreamsEndsTheOldOneSilently) {
  // The pause of 100 ms between pieces leaves room to start the second completion while the first
  // is still sending. The hang keeps the old one from reaching ai_done by itself, so only the new
  // start can end it.
  server_.set_scenario(chat({Reply::sse({"old-1", "old-2", "old-3", "old-4"}).interval(100ms).end_with(Ending::hang),
                             Reply::sse({"new-1", "new-2"})}));
  // Each start has its own log, so an old event that came late could not pass for one of the new
  // completion.
  EventLog old_log, new_log;
  start(old_log);
  ASSERT_TRUE(old_log.wait_for_count(1));
  start(new_log);
  EXPECT_EQ(new_log.wait_for_end(), pieces_then({"new-1", "new-2"}, kDone));
  ASSERT_TRUE(host_.wait_idle());
  const auto old_events = old_log.events();
  ASSERT_FALSE(old_events.empty());
  // How many old pieces got through depends on timing, so only their names are checked. An ai_done
  // or ai_error here would mean the replaced completion reported an end.
  for (const Event& e : old_events) EXPECT_EQ(e.name, "ai_response");  // no terminal event
  // The server sees the old transfer's close on its own thread, maybe after the host is idle.
  EXPECT_TRUE(server_.wait_for_client_close(0, 5s));
  EXPECT_TRUE(host_.out.get().empty());  // a start prints nothing
  EXPECT_FALSE(host_.state.busy());
}

TEST_F(CompletionTest, AStopAfterTheCompletionEndedPrintsNothing) {
  server_.set_scenario(chat({Reply::sse({"a"})}));
  EventLog log;
  start(log);
  EXPECT_EQ(log.wait_for_end(), pieces_then({"a"}, kDone));
  // Seeing ai_done is not enough, since the event is sent before the task returns and the host
  // could still be busy. A stop in that gap could find something left to abort.
  ASSERT_TRUE(host_.wait_idle());
  EXPECT_FALSE(host_.state.busy());
  stop();
  EXPECT_TRUE(host_.out.get().empty());
}

TEST_F(CompletionTest, AnArgumentErrorLeavesTheRunningCompletionRunning) {
  server_.set_scenario(chat({Reply::sse({"a"}).end_with(Ending::hang)}));
  EventLog log;
  start(log);
  ASSERT_TRUE(log.wait_for_count(1));
  // The payload lacks its stream field, so the call is refused while the arguments are being read.
  // That has to happen before the running completion is replaced, or a faulty call would cost the
  // user the answer in progress.
  const Answer refused = host_.call("stream_ai_completion",
                                    json{{"endpoint", server_.url()}, {"payload", {{"model", "m"}, {"prompt", "p"}}}});
  EXPECT_EQ(refused.error(), "invalid args `payload` for command `stream_ai_completion`: missing field `stream`");
  EXPECT_TRUE(host_.state.busy());
  // Still one request, and below its connection still open: the refused call neither sent anything
  // nor ended the first transfer.
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_FALSE(server_.requests()[0].client_closed.has_value());
  // The server never finishes this reply, so the completion would go on running without a stop.
  stop();
}

}  // namespace
}  // namespace vellumbird::ai
