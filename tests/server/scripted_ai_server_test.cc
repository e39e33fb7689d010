// The scripted server itself, as the end-to-end tests drive it: scenarios in
// JSON, the bytes it puts on the wire, how replies end, and the control
// endpoints. A raw socket client sees exactly what was sent.
#include "tests/server/scripted_ai_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "tests/server/scenario_json.h"

namespace vellumbird::test_server {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A reading of one connection. The end value tells three outcomes apart: closed and reset come
// from what recv reports, while still_open means only that nothing arrived within the quiet
// period.
struct Received {
  std::string bytes;
  enum class End { closed, reset, still_open } end;
};

// Sends `request` and reads until the server closes, resets, or `quiet` passes without a byte.
Received exchange(std::uint16_t port, const std::string& request, Millis quiet = 300ms,
                  const char* host = "127.0.0.1") {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  ::inet_pton(AF_INET, host, &address.sin_addr);
  address.sin_port = htons(port);
  // The checks here are EXPECT, not ASSERT, because a fatal assertion needs a function returning
  // void and this one returns a value.
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE could end
  // the whole test process.
  EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  // still_open is the starting value because the timeout below leaves the loop without setting it.
  Received got{{}, Received::End::still_open};
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The quiet period starts again at each pass, so it limits the gap between bytes, not the
    // whole exchange. A reply whose scripted delay exceeds it is cut short and reported as
    // still_open. A close or reset also wakes poll, so recv gets to see it.
    if (::poll(&p, 1, static_cast<int>(quiet.count())) == 0) break;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      got.bytes.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    // recv returns 0 when the peer closed in order, and fails with ECONNRESET when it reset the
    // connection. Bytes collected earlier are kept either way.
    got.end = n == 0 ? Received::End::closed : (errno == ECONNRESET ? Received::End::reset : Received::End::closed);
    break;
  }
  ::close(fd);
  // The socket is closed by now, so a server holding a hanging reply can notice that the client
  // left; the wait_for_client_close checks rely on this.
  return got;
}

// HTTP/1.1 connections persist by default. Asking for a close lets exchange end on the server's
// close instead of waiting out the quiet period.
std::string get(const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"; }

// The response must contain the blank line that ends the head. The rest is returned as it was on
// the wire, so a chunked body would still hold its size lines.
std::string body_of(const std::string& response) { return response.substr(response.find("\r\n\r\n") + 4); }

TEST(ScenarioJson, BuildsRepliesFromTheirJsonForm) {
  // The raw string leaves \r\n to the JSON parser, which decodes it. A route takes either a list
  // of replies or a single reply object. Base64 carries bytes that JSON text cannot: "/w==" is the
  // single byte 0xFF, which is never valid UTF-8.
  const auto scenario = parse_scenario(json::parse(R"({"routes": {
      "/v1/chat/completions": [
        {"pieces": ["a", "é"], "line_end": "\r\n", "interval_ms": 5, "ending": "hang", "echo": "B[0-9]+"},
        {"writes": ["x", {"base64": "/w==", "delay_ms": 7}, {"text": "1\r\n", "raw": true}],
         "framing": "close", "ending": "reset", "status": 201, "reason": "Made"}
      ],
      "/v1/models": {"json": {"object": "list", "data": []}, "headers": [["X-A", "1"]], "cut_at": [3, 10],
                     "head_delay_ms": 20, "drop_before_head": false},
      "/slow": {"hang_before_head": true}
    }})"));
  ASSERT_TRUE(scenario.has_value()) << scenario.error();
  const Reply& sse = scenario->routes.at("/v1/chat/completions")[0];
  // Two pieces and the closing [DONE] line make three writes.
  ASSERT_EQ(sse.writes.size(), 3u);
  // sse_content_line ends in two line feeds; cutting those two characters and adding \r\n\r\n
  // gives the line expected when line_end is CRLF.
  EXPECT_EQ(sse.writes[0].bytes, sse_content_line("a").substr(0, sse_content_line("a").size() - 2) + "\r\n\r\n");
  EXPECT_EQ(sse.writes[2].bytes, "data: [DONE]\r\n\r\n");
  EXPECT_EQ(sse.writes[0].delay, 0ms);
  EXPECT_EQ(sse.writes[1].delay, 5ms);
  EXPECT_EQ(sse.headers, (Headers{{"Content-Type", "text/event-stream"}}));
  EXPECT_EQ(sse.framing, Framing::chunked);
  EXPECT_EQ(sse.ending, Ending::hang);
  EXPECT_EQ(sse.echo, "B[0-9]+");

  const Reply& raw = scenario->routes.at("/v1/chat/completions")[1];
  ASSERT_EQ(raw.writes.size(), 3u);
  EXPECT_EQ(raw.writes[1].bytes, "\xFF");
  EXPECT_EQ(raw.writes[1].delay, 7ms);
  EXPECT_TRUE(raw.writes[2].raw);
  EXPECT_EQ(raw.status, 201);
  EXPECT_EQ(raw.reason, "Made");
  EXPECT_EQ(raw.framing, Framing::until_close);
  EXPECT_EQ(raw.ending, Ending::reset);

  const Reply& models = scenario->routes.at("/v1/models")[0];
  // The JSON names no framing here, so a json reply defaults to Content-Length, unlike the chunked
  // default of pieces.
  EXPECT_EQ(models.framing, Framing::content_length);
  ASSERT_EQ(models.writes.size(), 3u);
  // nlohmann::json keeps object keys sorted, so "data" comes out before "object" although the
  // input has them the other way round. Cutting these 27 bytes at offsets 3 and 10 gives writes of
  // 3, 7 and 17 bytes.
  EXPECT_EQ(models.writes[0].bytes + models.writes[1].bytes + models.writes[2].bytes, R"({"data":[],"object":"list"})");
  EXPECT_EQ(models.writes[1].bytes.size(), 7u);
  EXPECT_EQ(models.head_delay, 20ms);
  EXPECT_TRUE(scenario->routes.at("/slow")[0].hang_before_head);

  // Each text is well-formed JSON, so the refusal must come from parse_scenario: a wrong container
  // type, an unknown framing or ending, a status that is not a number, invalid base64, and an echo
  // pattern with an unclosed bracket.
  for (const char* bad :
       {R"([])", R"({"routes": []})", R"({"routes": {"/x": {"framing": "smoke"}}})",
        R"({"routes": {"/x": {"ending": "later"}}})", R"({"routes": {"/x": {"status": "ok"}}})",
        R"({"routes": {"/x": {"writes": [{"base64": "*"}]}}})", R"({"routes": {"/x": {"echo": "B[0-"}}})"})
    EXPECT_FALSE(parse_scenario(json::parse(bad)).has_value()) << bad;
}

TEST(ScriptedAiServer, SendsEachWriteAsOneChunkAndGivesRepliesInTurn) {
  Reply first = Reply::sse({"a"}, false);
  first.writes.push_back(Write{"tail"});
  ScriptedAiServer server(Scenario{{{"/v1/chat/completions", {first, Reply::body(503, "busy", "text/plain")}}}});
  // The body is the four bytes {"a" and not valid JSON, which shows that the server records a body
  // without parsing it.
  const std::string post =
      "POST /v1/chat/completions?x=1 HTTP/1.1\r\nHost: h\r\nContent-Type: application/json\r\n"
      "Content-Length: 4\r\nConnection: close\r\n\r\n{\"a\"";
  const std::string line = sse_content_line("a");
  char size[16];
  // Chunk sizes are written in hexadecimal without a prefix, hence %zx; "tail" has size 4.
  std::snprintf(size, sizeof size, "%zx", line.size());
  EXPECT_EQ(
      exchange(server.port(), post).bytes,
      "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
          std::string(size) + "\r\n" + line + "\r\n4\r\ntail\r\n0\r\n\r\n");
  // The first exchange used up the streamed reply, so turn 0 gets the 503 and turn 1 gets it
  // again.
  for (int turn = 0; turn < 2; ++turn)  // the last reply repeats
    EXPECT_EQ(exchange(server.port(), post).bytes,
              "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 4\r\nConnection: "
              "close\r\n\r\nbusy");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/chat/completions?x=1");
  EXPECT_EQ(requests[0].path, "/v1/chat/completions");
  EXPECT_EQ(requests[0].version, "HTTP/1.1");
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].body, "{\"a\"");
  // One time for the event line and one for "tail"; the head and the terminating zero chunk are
  // not counted.
  EXPECT_EQ(requests[0].write_times.size(), 2u);
  // An unknown path gets a 404.
  EXPECT_TRUE(exchange(server.port(), get("/nowhere")).bytes.starts_with("HTTP/1.1 404 Not Found\r\n"));
}

TEST(ScriptedAiServer, ListensOnAnotherLoopbackAddressAndAnswersWithARedirect) {
  Reply moved = Reply::body(307, "");
  moved.header("Location", "http://127.0.0.3:9/v1/chat/completions");
  ScriptedAiServer other(Scenario{{{"/v1/chat/completions", {moved}}}}, 0, "127.0.0.2");
  EXPECT_EQ(other.url(), "http://127.0.0.2:" + std::to_string(other.port()));
  // exchange does not follow redirects, so nothing has to listen at the Location address. Location
  // follows Content-Type because headers go out in the order they were added.
  EXPECT_TRUE(exchange(other.port(), get("/v1/chat/completions"), 300ms, "127.0.0.2")
                  .bytes.starts_with("HTTP/1.1 307 Temporary Redirect\r\nContent-Type: application/json\r\n"
                                     "Location: http://127.0.0.3:9/v1/chat/completions\r\n"));
  EXPECT_EQ(other.requests().size(), 1u);
  EXPECT_THROW(ScriptedAiServer(Scenario{}, 0, "10.0.0.1"), std::invalid_argument);  // loopback only
}

TEST(ScriptedAiServer, EndsRepliesAsScripted) {
  const auto reply = [](Ending how, Framing framing = Framing::chunked) {
    return Reply::sse({"a"}, false).framed(framing).end_with(how);
  };
  // The exchanges below run one after another, so their order fixes the record indexes: /hang is
  // request 4 and /silent is request 5. Changing that order means changing the indexes at the end.
  ScriptedAiServer server(Scenario{{{"/drop", {reply(Ending::drop)}},
                                    {"/reset", {reply(Ending::reset)}},
                                    {"/hang", {reply(Ending::hang)}},
                                    {"/close", {reply(Ending::complete, Framing::until_close)}},
                                    {"/lost", {[] {
                                       Reply r;
                                       r.drop_before_head = true;
                                       return r;
                                     }()}},
                                    {"/silent", {Reply::hang()}}}});
  const Received dropped = exchange(server.port(), get("/drop"));
  EXPECT_EQ(dropped.end, Received::End::closed);
  // The missing zero chunk is how a client can tell a dropped chunked reply from a complete one.
  EXPECT_FALSE(dropped.bytes.ends_with("0\r\n\r\n"));
  EXPECT_EQ(exchange(server.port(), get("/reset")).end, Received::End::reset);
  const Received closed = exchange(server.port(), get("/close"));
  EXPECT_EQ(closed.end, Received::End::closed);
  // With until_close framing the body carries no chunk sizes, so the stream ends with the event
  // line itself.
  EXPECT_TRUE(closed.bytes.ends_with(sse_content_line("a")));
  const Received lost = exchange(server.port(), get("/lost"));
  EXPECT_EQ(lost.bytes, "");
  EXPECT_EQ(lost.end, Received::End::closed);
  const Received hanging = exchange(server.port(), get("/hang"), 200ms);
  EXPECT_EQ(hanging.end, Received::End::still_open);
  // The last bytes are the chunk's data and its own CRLF, with no zero chunk after them.
  EXPECT_TRUE(hanging.bytes.ends_with(sse_content_line("a") + "\r\n"));
  const Received silent = exchange(server.port(), get("/silent"), 200ms);
  EXPECT_EQ(silent.bytes, "");
  EXPECT_EQ(silent.end, Received::End::still_open);
  // The client left both: the server saw it.
  const auto requests = server.requests();
  // /lost and /silent count too: a request is recorded even when no head is ever sent for it.
  ASSERT_EQ(requests.size(), 6u);
  // The server notices the close on the connection's own thread, so the test waits up to two
  // seconds instead of checking at once.
  EXPECT_TRUE(server.wait_for_client_close(4, 2s));
  EXPECT_TRUE(server.wait_for_client_close(5, 2s));
}

TEST(ScriptedAiServer, ControlEndpointsSetTheScenarioAndReportTheRequests) {
  ScriptedAiServer server;
  const std::string scenario = R"({"routes":{"/v1/models":{"json":{"object":"list","data":[{"id":"m"}]}}}})";
  const Received set = exchange(server.port(),
                                "PUT /__scripted/scenario HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                "Content-Length: " +
                                    std::to_string(scenario.size()) + "\r\n\r\n" + scenario);
  EXPECT_TRUE(set.bytes.starts_with("HTTP/1.1 200 OK\r\n")) << set.bytes;
  EXPECT_EQ(body_of(exchange(server.port(), get("/v1/models")).bytes), R"({"data":[{"id":"m"}],"object":"list"})");

  const json requests = json::parse(body_of(exchange(server.port(), get("/__scripted/requests")).bytes));
  ASSERT_EQ(requests.size(), 1u);  // control requests are not recorded
  EXPECT_EQ(requests[0]["method"], "GET");
  EXPECT_EQ(requests[0]["path"], "/v1/models");
  EXPECT_EQ(requests[0]["headers"], json::parse(R"([["Host","x"],["Connection","close"]])"));
  // The JSON report gives the number of body writes, not their times.
  EXPECT_EQ(requests[0]["writes"], 1);

  // This is valid JSON with an unknown framing, so the 400 comes from the scenario check and not
  // from the JSON parser.
  const std::string bad = "{\"routes\":{\"/x\":{\"framing\":\"?\"}}}";
  EXPECT_TRUE(exchange(server.port(), "PUT /__scripted/scenario HTTP/1.1\r\nConnection: close\r\nContent-Length: " +
                                          std::to_string(bad.size()) + "\r\n\r\n" + bad)
                  .bytes.starts_with("HTTP/1.1 400 "));
  exchange(server.port(), "POST /__scripted/reset HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(body_of(exchange(server.port(), get("/__scripted/requests")).bytes), "[]");
}

}  // namespace
}  // namespace vellumbird::test_server
