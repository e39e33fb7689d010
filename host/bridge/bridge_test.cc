/*
 * Runs the bridge with a real task runner and command service, two small handlers and a fake page.
 * Handlers work on other threads and their results reach the page only when the main loop runs, so
 * a test decides when that happens: waiting for the runner alone lets messages pile up, and
 * running the loop afterwards delivers them. The page's list of received messages is then
 * compared.
 */
#include "host/bridge/bridge.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "host/bridge/bridge_protocol.h"
#include "host/platform/app_origin.h"
#include "host/testing/main_loop.h"

namespace vellumbird {
namespace {

using nlohmann::json;

// The page as the bridge sees it: messages handed over on the main thread.
struct FakePage {
  // Set when the fixture is built, on the thread that also runs the test and its main loop.
  std::thread::id main_thread = std::this_thread::get_id();
  std::vector<json> received;
  bool off_main_thread = false;

  // Only notes a call from a wrong thread, so the tests can check the flag at the end; text that
  // is not JSON makes parse throw.
  void take(const std::string& message) {
    if (std::this_thread::get_id() != main_thread) off_main_thread = true;
    received.push_back(json::parse(message));
  }
};

// Member order matters: the service needs the runner, and the bridge needs the service and calls
// the page. Destruction goes the other way, bridge first, so a test must let the runner finish
// before it ends.
class BridgeTest : public ::testing::Test {
 protected:
  // Reads the token from the bridge, so these envelopes pass the token check.
  std::string envelope(const json& body) const { return json{{"token", bridge_.token()}, {"body", body}}.dump(); }
  void invoke(std::uint64_t id, const std::string& cmd, const json& args,
              std::string_view uri = app_origin::kIndexUri) {
    bridge_.on_page_message(envelope({{"kind", "invoke"}, {"id", id}, {"cmd", cmd}, {"args", args}}), uri);
  }
  void ready() { bridge_.on_page_message(envelope({{"kind", "ready"}}), app_origin::kIndexUri); }

  // Runs the main loop until `done` holds or five seconds pass, then hands
  // the page whatever the workers posted.
  template <class Pred>
  bool spin_until(Pred done) {
    testing::spin_until(done);
    drain();
    return done();
  }
  // The order is needed: once the runner is idle nothing new is posted, so one run of the loop
  // delivers everything. The other way round, a late result could stay in the queue.
  void drain() {
    runner_.wait_idle();
    testing::run_pending();
  }

  std::size_t answers() const {
    std::size_t n = 0;
    // The comparison adds 1 for an answer and 0 for an event.
    for (const auto& m : page_.received) n += m["kind"] == "answer";
    return n;
  }

  static constexpr int kEventsPerTask = 200;
  TaskRunner runner_;
  CommandService service_{runner_,
                          CommandHandlers{
                              // Each "completion" emits its prompt with a running number.
                              .stream_ai_completion = [](StreamAiCompletionArgs a, const EventEmitter& emit) -> Answer {
                                // The running number makes a lost, repeated or swapped piece show
                                // up in the joined text.
                                for (int i = 0; i < kEventsPerTask; ++i)
                                  emit("ai_response", a.payload.prompt + ":" + std::to_string(i));
                                emit("ai_done", nullptr);
                                return nullptr;
                              },
                              .detect_lang_command = [](DetectLangArgs a) -> Answer { return a.text; },
                          }};
  FakePage page_;
  Bridge bridge_{service_, bridge::new_token(), [this](const std::string& s) { page_.take(s); }};
};

// The shape that stream_ai_completion's arguments are read from; the prompt names the task in
// every piece it emits.
json completion(const std::string& prompt) {
  return {{"endpoint", "e"}, {"payload", {{"model", "m"}, {"prompt", prompt}, {"stream", true}}}};
}

TEST_F(BridgeTest, EventsOfEachTaskArriveInOrderOnTheMainThread) {
  ready();
  // Ids start at 1, because the protocol refuses 0.
  for (int t = 0; t < 4; ++t) invoke(t + 1, "stream_ai_completion", completion("t" + std::to_string(t)));
  // A call's answer is queued after its events, so once four answers are in, all the events are
  // too.
  ASSERT_TRUE(spin_until([&] { return answers() == 4; }));
  EXPECT_FALSE(page_.off_main_thread);

  // Pieces of one task may come joined, never mixed with another task's; each task's in order, then its end.
  // Tasks run side by side, so an end names no task: it belongs to one whose pieces have all come.
  const auto whole = [](const std::string& task) {
    std::string expected;
    for (int i = 0; i < kEventsPerTask; ++i) expected += task + ":" + std::to_string(i);
    return expected;
  };
  std::map<std::string, std::string> text;
  std::map<std::string, bool> done;
  for (const auto& m : page_.received) {
    if (m["kind"] != "event") continue;
    if (m["event"] == "ai_done") {
      // Looks for a task not yet ended whose text is complete. With t0 and t1 both complete,
      // either may be picked, as each gets its own end in the next round. Reading done may add an
      // entry there, but leaves text and its iterators alone.
      const auto ended = std::find_if(text.begin(), text.end(), [&](const auto& entry) {
        return !done[entry.first] && entry.second == whole(entry.first);
      });
      ASSERT_NE(ended, text.end()) << "an end before all of its task's pieces";
      done[ended->first] = true;
      continue;
    }
    const std::string pieces = m["payload"];
    // A joined payload such as "t2:5t2:6" gives "t2" from its first colon. Pieces of another task
    // mixed in would stay in the text and fail the comparison with whole.
    const std::string task = pieces.substr(0, pieces.find(':'));
    // No piece may follow the end of its task.
    EXPECT_FALSE(done[task]) << pieces;
    text[task] += pieces;
  }
  ASSERT_EQ(text.size(), 4u);
  for (const auto& [task, joined] : text) {
    EXPECT_EQ(joined, whole(task));
    EXPECT_TRUE(done[task]) << task;
  }
}

TEST_F(BridgeTest, JoinsTheWaitingPiecesOfACallIntoOneEventKeepingTheOrderOfEverythingSent) {
  ready();
  // Both calls end before the main loop runs: everything they sent waits at once.
  invoke(1, "stream_ai_completion", completion("a"));
  // Waits without running the main loop, so the first call's output stays queued and is complete
  // before the second call starts; this fixes the order of the two answers.
  runner_.wait_idle();
  invoke(2, "detect_lang_command", {{"text", "after"}});
  runner_.wait_idle();
  testing::run_pending();
  std::string joined;
  for (int i = 0; i < kEventsPerTask; ++i) joined += "a:" + std::to_string(i);
  // 200 pieces, one ai_done and two answers were queued, 203 in all; joining the pieces leaves 4.
  ASSERT_EQ(page_.received.size(), 4u);
  EXPECT_EQ(page_.received[0], (json{{"kind", "event"}, {"event", "ai_response"}, {"payload", joined}}));
  EXPECT_EQ(page_.received[1], (json{{"kind", "event"}, {"event", "ai_done"}, {"payload", nullptr}}));
  EXPECT_EQ(page_.received[2]["id"], 1);
  EXPECT_EQ(page_.received[3], (json{{"kind", "answer"}, {"id", 2}, {"ok", true}, {"value", "after"}}));
  EXPECT_FALSE(page_.off_main_thread);
}

TEST_F(BridgeTest, HoldsMessagesUntilThePageIsReadyAndDropsAnswersOfAnOldPage) {
  invoke(1, "detect_lang_command", {{"text", "early"}});
  // The answer has been flushed by now but sits in the bridge, since the page has not said it is
  // ready.
  drain();
  EXPECT_TRUE(page_.received.empty());
  ready();
  ASSERT_EQ(page_.received.size(), 1u);
  EXPECT_EQ(page_.received[0], (json{{"kind", "answer"}, {"id", 1}, {"ok", true}, {"value", "early"}}));

  // A reload: an answer still on its way belongs to the page that asked.
  invoke(2, "detect_lang_command", {{"text", "old page"}});
  // Leaves the answer queued but not flushed. The reset then raises the page's generation, so the
  // flush in drain finds an answer from the earlier one and drops it, even though the page is
  // ready again.
  runner_.wait_idle();
  bridge_.on_page_reset();
  ready();
  drain();
  // Still only the "early" answer from before the reload.
  EXPECT_EQ(page_.received.size(), 1u);
}

TEST_F(BridgeTest, RefusesMessagesFromOutsideTheApplicationAndMalformedOnes) {
  ready();
  // Token and shape are right in these two, so only the page address can get them refused.
  invoke(1, "detect_lang_command", {{"text", "x"}}, "https://example.com/");
  invoke(2, "detect_lang_command", {{"text", "x"}}, "about:blank");
  // The token is compared before the type of the body, so this stops at the token although its
  // body is text.
  bridge_.on_page_message(
      json{{"token", "forged"}, {"body", R"({"kind":"invoke","id":3,"cmd":"detect_lang_command","args":{"text":"x"}})"}}
          .dump(),
      app_origin::kIndexUri);
  bridge_.on_page_message("{\"token\":", app_origin::kIndexUri);
  // A well-formed call to an unknown command does get an answer, with a failure, unlike the
  // refused messages, which get none. It also gives the test something to wait for: the single
  // message at the end shows that the others produced nothing.
  invoke(4, "no_such_command", json::object());
  ASSERT_TRUE(spin_until([&] { return answers() == 1; }));
  ASSERT_EQ(page_.received.size(), 1u);
  EXPECT_EQ(page_.received[0],
            (json{{"kind", "answer"}, {"id", 4}, {"ok", false}, {"failure", "command no_such_command not found"}}));
}

}  // namespace
}  // namespace vellumbird
