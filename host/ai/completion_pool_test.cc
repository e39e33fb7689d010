// Completions side by side under the page's request ids, against the
// scripted server on loopback through the real libcurl: events tied to their
// request, requests really served at once, stops that reach the network at
// once, and the bound.
#include "host/ai/completion_pool.h"

#include <gtest/gtest.h>

#include "host/ai/ai_test_support.h"

namespace vellumbird::ai {
namespace {

using namespace testing_support;
using test_server::Reply;
using test_server::Scenario;
using test_server::ScriptedAiServer;

using Clock = std::chrono::steady_clock;

json pooled(const std::string& id, const std::string& endpoint, const std::string& prompt = "Translate: hello") {
  json args = completion_args(endpoint, prompt);
  args["id"] = id;
  return args;
}

// Every answer says which block it answers: "T(" + the prompt's last "B<n>" + ")".
Scenario echoing(std::chrono::milliseconds delay) {
  Reply reply = Reply::sse({"T(", "{{echo}}", ")"});
  reply.head_delay = delay;
  reply.echo = "B[0-9]+";
  return Scenario{.routes = {{"/v1/chat/completions", {reply}}}};
}

Scenario hanging() { return Scenario{.routes = {{"/v1/chat/completions", {Reply::hang()}}}}; }

bool ended(const std::vector<Event>& events) {
  return !events.empty() && (events.back().name == "ai_pool_done" || events.back().name == "ai_pool_error");
}

TEST(CompletionPool, RequestsRunAtOnceAndEachAnswerEndsOnceUnderItsOwnId) {
  AiHost host;
  ScriptedAiServer server(echoing(300ms));
  EventLog log;
  const auto started = Clock::now();
  // The earlier block's text is in each prompt too, as it is in a document run.
  for (int n = 1; n <= 4; ++n)
    ASSERT_TRUE(host.call("start_pooled_completion",
                          pooled("r" + std::to_string(n), server.url(),
                                 "[Previous Context]: B" + std::to_string(n - 1) + "\n\nB" + std::to_string(n)),
                          log.emitter()));
  ASSERT_TRUE(host.wait_idle());
  // One after another they would need 1.2 s.
  EXPECT_LT(Clock::now() - started, 900ms);

  const auto requests = by_request(log.events());
  ASSERT_EQ(requests.size(), 4u);
  for (int n = 1; n <= 4; ++n) {
    const std::vector<Event>& events = requests.at("r" + std::to_string(n));
    std::string answer;
    for (const Event& e : events)
      if (e.name == "ai_pool_response") answer += e.payload.get<std::string>();
    EXPECT_EQ(answer, "T(B" + std::to_string(n) + ")");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (Event{"ai_pool_done", nullptr}));
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.name.ends_with("_done"); }), 1);
  }
}

TEST(CompletionPool, AFailedRequestEndsWithItsErrorUnderItsIdAndTheOthersGoOn) {
  AiHost host;
  ScriptedAiServer server(echoing(0ms));
  EventLog log;
  const std::string nobody = "http://127.0.0.1:" + std::to_string(unused_port());
  ASSERT_TRUE(host.call("start_pooled_completion", pooled("bad", nobody), log.emitter()));
  ASSERT_TRUE(host.call("start_pooled_completion", pooled("good", server.url(), "B7"), log.emitter()));
  ASSERT_TRUE(host.wait_idle());
  const auto requests = by_request(log.events());
  ASSERT_TRUE(ended(requests.at("bad")));
  EXPECT_EQ(requests.at("bad").back().name, "ai_pool_error");
  EXPECT_NE(requests.at("bad").back().payload.get<std::string>().find("error sending request"), std::string::npos);
  EXPECT_EQ(requests.at("good").back().name, "ai_pool_done");
}

TEST(CompletionPool, StoppingOneOrAllEndsTheirTransfersWithin50MsAndSilently) {
  AiHost host;
  ScriptedAiServer server(hanging());
  EventLog log;
  for (const char* id : {"a", "b", "c"})
    ASSERT_TRUE(host.call("start_pooled_completion", pooled(id, server.url()), log.emitter()));
  ASSERT_TRUE(server.wait_for_requests(3, 5s));

  auto stop_started = Clock::now();
  EXPECT_EQ(host.call("stop_pooled_completion", json{{"id", "a"}}), Answer(true));
  EXPECT_EQ(host.call("stop_pooled_completion", json{{"id", "a"}}), Answer(false));
  // Exactly one connection lets go, at once; the other two stay.
  const auto one_closed = [&] {
    std::size_t closed = 0;
    for (const auto& r : server.requests()) closed += r.client_closed ? 1 : 0;
    return closed;
  };
  while (one_closed() < 1 && Clock::now() - stop_started < 2s) std::this_thread::sleep_for(1ms);
  EXPECT_LT(Clock::now() - stop_started, 50ms);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(one_closed(), 1u);
  EXPECT_EQ(host.pool.running(), 2u);

  stop_started = Clock::now();
  EXPECT_EQ(host.call("stop_pooled_completions", json::object()), Answer(2));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(server.wait_for_client_close(i, 2s)) << i;
  EXPECT_LT(Clock::now() - stop_started, 50ms);
  ASSERT_TRUE(host.wait_idle());
  EXPECT_TRUE(log.events().empty());  // a stop is silent
}

TEST(CompletionPool, RefusesMalformedOrRunningIdsAndMoreThanTheBound) {
  AiHost host;
  ScriptedAiServer server(hanging());
  const struct {
    json id;
    const char* failure;
  } bad_ids[] = {
      {"", "1 to 64 characters"},
      {std::string(65, 'x'), "1 to 64 characters"},
      {"a b", "only letters, digits"},
      {"block/1", "only letters, digits"},
      {7, "invalid type: integer `7`, expected a string"},
  };
  for (const auto& bad : bad_ids) {
    json args = completion_args(server.url());
    args["id"] = bad.id;
    const Answer answer = host.call("start_pooled_completion", args);
    ASSERT_FALSE(answer) << bad.id;
    EXPECT_NE(answer.error().find(bad.failure), std::string::npos) << answer.error();
  }
  EXPECT_FALSE(host.call("start_pooled_completion", completion_args(server.url())));  // no id at all

  for (std::size_t n = 0; n < kMaxPooledRequests; ++n)
    ASSERT_TRUE(host.call("start_pooled_completion", pooled("r-" + std::to_string(n), server.url())));
  const Answer again = host.call("start_pooled_completion", pooled("r-0", server.url()));
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().find("request r-0 is running already"), std::string::npos) << again.error();
  const Answer beyond = host.call("start_pooled_completion", pooled("one-more", server.url()));
  ASSERT_FALSE(beyond);
  EXPECT_NE(beyond.error().find("at most 8 requests run at once"), std::string::npos) << beyond.error();
  ASSERT_TRUE(server.wait_for_requests(kMaxPooledRequests, 5s));
  EXPECT_EQ(server.requests().size(), kMaxPooledRequests);  // the refused ones sent nothing

  // A stop frees the places at once, and a stopped id can be used again.
  EXPECT_EQ(host.call("stop_pooled_completions", json::object()), Answer(8));
  EXPECT_TRUE(host.call("start_pooled_completion", pooled("r-0", server.url())));
}

// A document run starts the next block's request as soon as one ends, from
// the handler of its last event: with every place taken, that start must
// find the ended request's place free, whether it ended in an answer or a
// failure.
TEST(CompletionPool, ARequestStartedOnAnotherOnesLastEventFindsItsPlaceFree) {
  AiHost host;
  const Reply failing = Reply::body(500, R"({"error":"busy"})");
  for (const Scenario& scenario : {echoing(20ms), Scenario{.routes = {{"/v1/chat/completions", {failing}}}}}) {
    ScriptedAiServer server(scenario);
    std::mutex mutex;
    std::vector<std::string> refused;
    std::size_t followed = 0;
    for (std::size_t n = 0; n < kMaxPooledRequests; ++n) {
      const std::string id = "first-" + std::to_string(n);
      const EventEmitter emit = [&, id](std::string_view event, json) {
        if (event != "ai_pool_done" && event != "ai_pool_error") return;
        const Answer next = host.call("start_pooled_completion", pooled("next-" + id, server.url()));
        std::lock_guard guard(mutex);
        ++followed;
        if (!next) refused.push_back(next.error());
      };
      ASSERT_TRUE(host.call("start_pooled_completion", pooled(id, server.url()), emit));
    }
    ASSERT_TRUE(host.wait_idle());
    EXPECT_EQ(followed, kMaxPooledRequests);
    EXPECT_EQ(refused, std::vector<std::string>{});
    EXPECT_EQ(host.pool.running(), 0u);
  }
}

TEST(CompletionPool, TheSingleSlotAndThePoolDoNotStopEachOther) {
  AiHost host;
  ScriptedAiServer server(hanging());
  ASSERT_TRUE(host.call("start_pooled_completion", pooled("p", server.url())));
  ASSERT_TRUE(host.call("stream_ai_completion", completion_args(server.url())));
  ASSERT_TRUE(server.wait_for_requests(2, 5s));
  host.call("stop_ai_completion", json::object());
  EXPECT_EQ(host.pool.running(), 1u);
  EXPECT_FALSE(host.state.busy());
  ASSERT_TRUE(host.call("stream_ai_completion", completion_args(server.url())));
  EXPECT_EQ(host.call("stop_pooled_completions", json::object()), Answer(1));
  EXPECT_TRUE(host.state.busy());
}

}  // namespace
}  // namespace vellumbird::ai
