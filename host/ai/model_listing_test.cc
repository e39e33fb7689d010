// `get_ai_models` against the scripted server on loopback.
#include "host/ai/model_listing.h"

#include <gtest/gtest.h>

#include "host/ai/ai_test_support.h"

namespace vellumbird::ai {
namespace {

using namespace testing_support;
using test_server::Ending;
using test_server::Framing;
using test_server::Reply;
using test_server::Scenario;
using test_server::ScriptedAiServer;
using test_server::Write;

const std::string kModels = "/v1/models";
// Holds a repeated id and an entry without `object`, so a test can tell that order and duplicates
// are kept and that the gap is filled with null.
const std::string kList =
    R"({"object":"list","data":[{"id":"qwen2.5:7b","object":"model","created":1,"owned_by":"library"},)"
    R"({"id":"llava","owned_by":"library"},{"id":"qwen2.5:7b","object":"model"}]})";

// A server script with a single path, the model list, and a single reply for it.
Scenario models(Reply reply) { return Scenario{{{kModels, {std::move(reply)}}}}; }

// googletest builds a new fixture for each test, so the host and the server start fresh. `list`
// calls the command by name with JSON arguments and so covers their decoding too; the failure
// table calls `list_models` directly because it needs its own time limit.
class ModelListingTest : public ::testing::Test {
 protected:
  Answer list(json args) { return host_.call("get_ai_models", std::move(args)); }
  json args(const std::string& endpoint) { return json{{"endpoint", endpoint}}; }

  AiHost host_;
  ScriptedAiServer server_;
};

TEST_F(ModelListingTest, AnswersTheServicesListInOrderWithIdAndObject) {
  server_.set_scenario(models(Reply::body(200, kList)));
  // The owner is kept where the service names it (it tells which kind of service this is).
  const json expected = json::parse(R"([{"id":"qwen2.5:7b","object":"model","owned_by":"library"},)"
                                    R"({"id":"llava","object":null,"owned_by":"library"},)"
                                    R"({"id":"qwen2.5:7b","object":"model"}])");
  struct Case {
    json args;
    std::optional<std::string> authorization;
  };
  const std::vector<Case> cases = {
      {args(server_.url()), std::nullopt},
      {json{{"endpoint", server_.url() + "///"}, {"apiKey", nullptr}}, std::nullopt},
      {json{{"endpoint", server_.url() + "/"}, {"apiKey", ""}}, std::nullopt},
      {json{{"endpoint", server_.url()}, {"apiKey", " \u3000 "}}, std::nullopt},
      {json{{"endpoint", server_.url()}, {"apiKey", " sk-1 "}, {"state", "ignored"}}, "Bearer sk-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    // Clears the requests of the case before, so the count of 1 below belongs to this case alone.
    // The reply set above the loop has to go on serving after it.
    server_.reset();
    const Answer answer = list(c.args);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->dump(), expected.dump());  // also the key order of each entry
    const auto requests = server_.requests();
    // Must stop the test on a mismatch, since the lines below index `requests[0]`.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, kModels);
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[0].header("Authorization"), c.authorization);
  }
}

TEST_F(ModelListingTest, AnEmptyListIsAnAnswerNotAFailure) {
  server_.set_scenario(models(Reply::body(200, R"({"object":"list","data":[]})")));
  // Compares the whole answer, so a failure text would not match any more than a list with entries
  // would.
  EXPECT_EQ(list(args(server_.url())), json::array());
}

TEST_F(ModelListingTest, EachFailureHasItsText) {
  const std::string address = server_.url() + kModels;
  const std::string closed = "http://127.0.0.1:" + std::to_string(unused_port());
  const std::string body_error = "解析模型列表失败: request or response body error for url (" + address + ")";
  // Sends the start of a list and then goes quiet with the connection open, so only the time limit
  // can end the transfer. The head has arrived by then, which makes this a body error and not a
  // connection error.
  Reply stalls_in_body =
      Reply::body(200, R"({"object":"list","data":[)").framed(Framing::chunked).end_with(Ending::hang);
  struct Case {
    std::string name;
    std::string endpoint;
    Reply reply;
    std::string failure;
  };
  // The two builder errors differ because "" becomes "/v1/models", which has no scheme and so no
  // address to show, while "localhost:11434" reads as a URL whose scheme is "localhost". The 599
  // reply carries a valid list to show that the status decides and the body is ignored. The body
  // cut short announces 500 bytes and drops the connection after far fewer. Where the endpoint is
  // not the server's, `Reply{}` is only a filler.
  const std::vector<Case> cases = {
      {"nothing listening", closed, Reply{},
       "无法连接 AI 服务: error sending request for url (" + closed + "/v1/models)"},
      {"empty endpoint", "", Reply{}, "无法连接 AI 服务: builder error"},
      {"not an address", "localhost:11434", Reply{},
       "无法连接 AI 服务: builder error for url (localhost:11434/v1/models)"},
      {"no head within the limit", server_.url(), Reply::hang(),
       "无法连接 AI 服务: error sending request for url (" + address + ")"},
      {"404", server_.url(), Reply::body(404, R"({"error":"not found"})"), "获取模型失败: HTTP 404 Not Found"},
      {"401", server_.url(), Reply::body(401, ""), "获取模型失败: HTTP 401 Unauthorized"},
      {"unknown status", server_.url(), Reply::body(599, kList), "获取模型失败: HTTP 599 <unknown status code>"},
      {"no top-level object", server_.url(), Reply::body(200, R"({"data":[]})"),
       "解析模型列表失败: error decoding response body"},
      {"an entry without id", server_.url(), Reply::body(200, R"({"object":"list","data":[{"object":"model"}]})"),
       "解析模型列表失败: error decoding response body"},
      {"not JSON", server_.url(), Reply::body(200, "<html>", "text/html"),
       "解析模型列表失败: error decoding response body"},
      {"body stalls past the limit", server_.url(), stalls_in_body, body_error},
      {"body cut short", server_.url(),
       Reply::body(200, R"({"object":"list",)").header("Content-Length", "500").end_with(Ending::drop), body_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.set_scenario(models(c.reply));
    // A short limit keeps the test quick; the 5-second one is checked below.
    const Answer answer = list_models(GetAiModelsArgs{.endpoint = c.endpoint, .api_key = std::nullopt}, 300ms);
    ASSERT_FALSE(answer.has_value()) << answer->dump();
    EXPECT_EQ(answer.error(), c.failure);
  }
}

TEST_F(ModelListingTest, ARedirectIsFollowedWithinTheOriginOnly) {
  // Would answer with a valid list if asked, so a redirect wrongly followed to it would show up as
  // a success and as a recorded request.
  ScriptedAiServer elsewhere(models(Reply::body(200, kList)), 0, "127.0.0.2");
  const std::string port = std::to_string(server_.port());
  const auto redirect = [](std::string location) {
    Reply r = Reply::body(302, "");
    r.header("Location", std::move(location));
    return r;
  };
  const std::string refused = "无法连接 AI 服务: redirect to another origin refused for url (" + server_.url() +
                              kModels + "): the service redirected to ";
  struct Case {
    std::string name, location;
    std::optional<std::string> failure;
    std::size_t requests_here;
  };
  // `requests_here` counts what the first server receives: 1 when the redirect is refused, 2 when
  // it is followed. The localhost case keeps the port and still counts as another origin, because
  // hosts are compared as written and not by the machine they lead to. The last location is
  // relative, so it resolves to the server's own origin.
  const std::vector<Case> cases = {
      {"another loopback host", elsewhere.url() + kModels, refused + elsewhere.url() + kModels, 1},
      {"localhost: the same server by another name", "http://localhost:" + port + kModels,
       refused + "http://localhost:" + port + kModels, 1},
      {"the same origin", "/v1/models/all", std::nullopt, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.reset();
    server_.set_scenario(Scenario{{{kModels, {redirect(c.location)}}, {"/v1/models/all", {Reply::body(200, kList)}}}});
    const Answer answer = list(json{{"endpoint", server_.url()}, {"apiKey", "sk-1"}});
    if (c.failure) {
      ASSERT_FALSE(answer.has_value()) << answer->dump();
      EXPECT_EQ(answer.error(), *c.failure);
    } else {
      ASSERT_TRUE(answer.has_value()) << answer.error();
      // Three is the number of entries in `kList`, which is served only at the redirect's target
      // here.
      EXPECT_EQ(answer->size(), 3u);
    }
    EXPECT_EQ(server_.requests().size(), c.requests_here);
  }
  // Covers the whole table: the refusal happens before anything is sent to the other host, not
  // after its reply.
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(ModelListingTest, AServiceThatAnswersAfterSixSecondsFailsAfterFive) {
  Reply late = Reply::body(200, kList);
  // One second past the limit, so the wait has to end before the head arrives.
  late.head_delay = 6s;
  server_.set_scenario(models(late));
  const auto started = std::chrono::steady_clock::now();
  // No limit is passed here, so the 5-second one applies.
  const Answer answer = list(args(server_.url()));
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "无法连接 AI 服务: error sending request for url (" + server_.url() + kModels + ")");
  // Shows that the call really waited and did not fail at once, with 100 ms of slack below the
  // limit. The failure text above bounds it from the other side: a wait beyond six seconds would
  // have received the list.
  EXPECT_GE(took, 4900ms);
}

TEST_F(ModelListingTest, AListOverSixteenMebibytesIsRefused) {
  // Builds well-formed JSON, closing with an entry that has no trailing comma, so size is the only
  // reason to refuse it. The loop stops at 17 MiB or just over, about 1 MiB past the limit.
  std::string huge = R"({"object":"list","data":[)";
  while (huge.size() < 17 * 1024 * 1024) huge += R"({"id":"model-with-a-long-name-0123456789"},)";
  huge += R"({"id":"last"}]})";
  // Written in pieces of 1 MiB, so the limit is passed part-way through the body.
  server_.set_scenario(models(Reply::body(200, huge).split_every(1 << 20)));
  EXPECT_EQ(list(args(server_.url())).error(),
            "解析模型列表失败: request or response body error for url (" + server_.url() + kModels + ")");
}

TEST_F(ModelListingTest, ListingWorksWhileACompletionStreams) {
  // The completion sends "a" and then holds its connection open, so it is still running during
  // both listings.
  server_.set_scenario(Scenario{{{kModels, {Reply::body(200, kList)}},
                                 {"/v1/chat/completions", {Reply::sse({"a"}, false).end_with(Ending::hang)}}}});
  EventLog log;
  ASSERT_EQ(host_.call("stream_ai_completion", completion_args(server_.url()), log.emitter()), json(nullptr));
  // Without this wait the listings could run before the stream has delivered anything, and the
  // final count of 1 would depend on timing.
  ASSERT_TRUE(log.wait_for_count(1));
  EXPECT_TRUE(list(args(server_.url())).has_value());
  EXPECT_TRUE(list(args(server_.url())).has_value());
  // The listings must neither end the stream nor add to its events.
  EXPECT_TRUE(host_.state.busy());
  EXPECT_EQ(log.events().size(), 1u);
}

}  // namespace
}  // namespace vellumbird::ai
