// The completion slot under overlapping starts and stops: one completion at
// a time, always reachable from the slot, and silent once aborted.
#include "host/ai/translation_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/ai/ai_test_support.h"

namespace vellumbird::ai {
namespace {

using namespace testing_support;
using test_server::Ending;
using test_server::Reply;
using test_server::Scenario;
using test_server::ScriptedAiServer;

template <class Predicate>
bool eventually(Predicate done, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A completion that works until it is aborted (or the test is over), then ends.
TranslationState::Completion endless(std::atomic<int>& running, const std::atomic<bool>& over) {
  return [&running, &over](AbortSignal& abort) {
    ++running;
    while (!abort.aborted() && !over) std::this_thread::sleep_for(200us);
    --running;
  };
}

// Ends every endless completion when the test is over, passed or failed,
// before the task runner waits for them.
struct TestOver {
  std::atomic<bool>& over;
  ~TestOver() { over = true; }
};

TEST(TranslationState, OverlappingStartsLeaveExactlyOneCompletionAndItIsTheOneAStopReaches) {
  std::atomic<bool> over = false;
  std::atomic<int> running = 0;
  TranslationState state;
  TaskRunner runner;
  TestOver end_all{over};
  for (int round = 0; round < 50; ++round) {
    std::vector<std::thread> starters;
    for (int t = 0; t < 4; ++t)
      starters.emplace_back([&] {
        for (int i = 0; i < 3; ++i) state.start(runner, endless(running, over));
      });
    for (std::thread& t : starters) t.join();
    // Every start but the last was aborted by the next; a completion that no
    // longer sits in the slot would run on here for ever.
    ASSERT_TRUE(eventually([&] { return running == 1; })) << "round " << round << ": " << running << " running";
    EXPECT_TRUE(state.busy());
    EXPECT_TRUE(state.stop());
    ASSERT_TRUE(eventually([&] { return runner.running() == 0; })) << "round " << round;
    EXPECT_FALSE(state.busy());
    EXPECT_FALSE(state.stop());
  }
}

TEST(TranslationState, AnAbortedCompletionThatEndsLateLeavesItsSuccessorInTheSlot) {
  std::atomic<bool> over = false;
  std::atomic<bool> release = false;
  std::atomic<int> running = 0;
  TranslationState state;
  TaskRunner runner;
  TestOver end_all{over};
  // The first completion ignores its abort for a while, and ends only after
  // the second has been stored.
  state.start(runner, [&](AbortSignal&) {
    while (!release && !over) std::this_thread::sleep_for(1ms);
  });
  state.start(runner, endless(running, over));
  ASSERT_TRUE(eventually([&] { return running == 1; }));
  release = true;
  ASSERT_TRUE(eventually([&] { return runner.running() == 1; }));
  EXPECT_TRUE(state.busy());
  EXPECT_TRUE(state.stop());  // reaches the second one
  EXPECT_TRUE(eventually([&] { return runner.running() == 0; }));
}

TEST(TranslationState, AfterCloseNothingRunsAndNothingStarts) {
  std::atomic<bool> over = false;
  std::atomic<int> running = 0;
  TranslationState state;
  TaskRunner runner;
  TestOver end_all{over};
  state.start(runner, endless(running, over));
  ASSERT_TRUE(eventually([&] { return running == 1; }));
  state.close();
  EXPECT_TRUE(eventually([&] { return runner.running() == 0; }));
  state.start(runner, endless(running, over));
  EXPECT_FALSE(state.busy());
  EXPECT_EQ(runner.running(), 0u);
}

TEST(TranslationState, ACompletionThatThrowsStillEmptiesTheSlot) {
  TranslationState state;
  TaskRunner runner;
  state.start(runner, [](AbortSignal&) { throw std::runtime_error("boom"); });
  runner.wait_idle();
  EXPECT_FALSE(state.busy());
}

// One log for every call's events and for the moments the test's calls
// returned, in the order they happened.
class Timeline {
 public:
  EventEmitter emitter(int call) {
    return [this, call](std::string_view name, json) {
      std::lock_guard guard(mutex_);
      entries_.push_back({call, std::string(name)});
    };
  }
  void mark(int round) {
    std::lock_guard guard(mutex_);
    entries_.push_back({-1 - round, "stopped"});
  }
  std::vector<std::pair<int, std::string>> entries() const {
    std::lock_guard guard(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<int, std::string>> entries_;
};

TEST(TranslationState, BurstsOfStartsAndStopsAgainstAStreamingServerLeaveNoEventAfterTheAbort) {
  Timeline timeline;
  AiHost host;
  std::vector<std::string> pieces(5000, "x");
  ScriptedAiServer server(
      Scenario{{{"/v1/chat/completions", {Reply::sse(pieces).interval(1ms).end_with(Ending::hang)}}}});
  constexpr int kRounds = 15, kStartsPerRound = 4;
  std::vector<int> round_of_call;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::thread> starters;
    for (int s = 0; s < kStartsPerRound; ++s) {
      const int call = static_cast<int>(round_of_call.size());
      round_of_call.push_back(round);
      starters.emplace_back([&, call] {
        if (s % 2) std::this_thread::sleep_for(std::chrono::milliseconds(call % 7));
        EXPECT_EQ(host.call("stream_ai_completion", completion_args(server.url()), timeline.emitter(call)),
                  json(nullptr));
      });
    }
    for (std::thread& t : starters) t.join();
    // One completion streams; every other one of the burst let its connection go.
    ASSERT_TRUE(eventually([&] { return server.open_connections() == 1; })) << "round " << round;
    ASSERT_TRUE(eventually([&] {
      for (const auto& [call, name] : timeline.entries())
        if (call >= 0 && round_of_call[call] == round) return true;
      return false;
    })) << "round "
        << round << ": nothing streamed";
    EXPECT_EQ(host.call("stop_ai_completion", json::object()), json(nullptr));
    timeline.mark(round);
  }
  ASSERT_TRUE(host.wait_idle());
  EXPECT_TRUE(eventually([&] { return server.open_connections() == 0; }));
  EXPECT_EQ(host.out.get(), std::vector<std::string>(kRounds, "AI Task Aborted."));

  // No call's event follows the stop that ended its round; no call ended with
  // a terminal event (every one was aborted while streaming).
  int stopped_rounds = 0;
  std::size_t responses = 0;
  for (const auto& [call, name] : timeline.entries()) {
    if (call < 0) {
      ++stopped_rounds;
      continue;
    }
    EXPECT_LT(round_of_call[call], kRounds);
    EXPECT_GE(round_of_call[call], stopped_rounds) << "call " << call << " emitted " << name << " after its abort";
    EXPECT_EQ(name, "ai_response");
    ++responses;
  }
  EXPECT_EQ(stopped_rounds, kRounds);
  EXPECT_GT(responses, 0u);
}

}  // namespace
}  // namespace vellumbird::ai
