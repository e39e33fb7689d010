// Calls from workers to a real GLib main loop on the test's main thread.
#include "host/facilities/main_calls.h"

#include "host/testing/main_loop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace vellumbird {
namespace {

using testing::on_worker;
using testing::run_for;
using testing::run_pending;
using testing::spin_until;

// Waits until a worker has posted work to the main loop (without running it).
void wait_for_posted() {
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!g_main_context_pending(nullptr) && g_get_monotonic_time() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(g_main_context_pending(nullptr));
}

TEST(MainCalls, RunsWorkOnTheMainThreadAndHandsBackItsResult) {
  MainCalls calls;
  const auto main_id = std::this_thread::get_id();
  std::thread::id ran_on;
  auto answer = on_worker([&] {
    return calls.run([&] {
      ran_on = std::this_thread::get_id();
      return 42;
    });
  });
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, 42);
  EXPECT_EQ(ran_on, main_id);

  auto nothing = on_worker([&] { return calls.run([] {}); });
  EXPECT_TRUE(nothing);
}

TEST(MainCalls, AwaitsACompletionThatComesLater) {
  MainCalls calls;
  std::function<void(std::string)> later;
  auto answer = std::async(std::launch::async, [&] {
    return calls.await<std::string>([&](std::function<void(std::string)> done) { later = std::move(done); });
  });
  // The start ran on the main thread; the answer is still open.
  spin_until([&] { return static_cast<bool>(later); });
  ASSERT_TRUE(later);
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  later("chosen");
  later("ignored: only the first answer counts");
  auto got = answer.get();
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "chosen");
}

TEST(MainCalls, CloseEndsWaitsAndSkipsWorkNotYetRun) {
  MainCalls calls;
  std::atomic<bool> ran = false;
  // Posted, but the main loop is not run before close().
  auto waiting = std::async(std::launch::async, [&] { return calls.run([&] { ran = true; }); });
  wait_for_posted();
  calls.close();
  auto answer = waiting.get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), kMainClosedText);
  run_pending();  // the loop comes back: the queued work does nothing
  EXPECT_FALSE(ran);

  auto after = std::async(std::launch::async, [&] { return calls.run([] { return 1; }); }).get();
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), kMainClosedText);
}

TEST(MainCalls, CloseEndsAnAwaitWhoseCompletionNeverComes) {
  MainCalls calls;
  auto answer = std::async(std::launch::async, [&] {
    return calls.await<int>([](std::function<void(int)>) {});  // a dialog nobody answers
  });
  run_for(std::chrono::milliseconds(200));
  calls.close();
  EXPECT_FALSE(answer.get());
}

TEST(MainCalls, WorkQueuedWhenTheCallsAreGoneDoesNothing) {
  std::atomic<bool> ran = false;
  auto calls = std::make_unique<MainCalls>();
  auto answer = std::async(std::launch::async, [&calls, &ran] { return calls->run([&ran] { return ran = true; }); });
  wait_for_posted();
  calls.reset();  // closes
  EXPECT_FALSE(answer.get());
  run_pending();
  EXPECT_FALSE(ran);
}

TEST(MainCalls, RefusesToWaitOnTheMainThreadItself) {
  MainCalls calls;
  std::optional<std::expected<int, std::string>> answer;
  post_to_main([&] { answer = calls.run([] { return 1; }); });
  run_pending();
  ASSERT_TRUE(answer);
  ASSERT_FALSE(*answer);
  EXPECT_EQ(answer->error(), "cannot wait for the main thread on the main thread");
}

}  // namespace
}  // namespace vellumbird
