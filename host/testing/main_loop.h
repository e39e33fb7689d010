// Waiting on the GLib main loop in tests, as the application runs it: the
// waits block in the loop (no busy spinning) and end at a deadline. Test
// code only.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace vellumbird::testing {

// Runs the default main context, blocking between events, until `done()`
// holds or `limit` passes; answers `done()`. A condition that another thread
// changes without posting to the loop is looked at again every 10 ms.
template <class Pred>
bool spin_until(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  bool timed_out = false;
  GSource* deadline = g_timeout_source_new(static_cast<guint>(limit.count()));
  g_source_set_callback(
      deadline,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out, nullptr);
  g_source_attach(deadline, nullptr);
  GSource* tick = g_timeout_source_new(10);
  g_source_set_callback(
      tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
  g_source_attach(tick, nullptr);
  while (!done() && !timed_out) g_main_context_iteration(nullptr, TRUE);
  g_source_destroy(tick);
  g_source_unref(tick);
  g_source_destroy(deadline);
  g_source_unref(deadline);
  return done();
}

// Runs the default main context for `span`, blocking between events: for a
// test that shows something does not happen.
inline void run_for(std::chrono::milliseconds span) {
  spin_until([] { return false; }, span);
}

// Runs what the default main context has ready now, without waiting.
inline void run_pending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Runs `work` on a worker while this thread runs the main loop, until the
// worker is done or `limit` passes; answers the worker's result.
template <class F>
auto on_worker(F work, std::chrono::seconds limit = std::chrono::seconds(5)) {
  auto result = std::async(std::launch::async, [work = std::move(work)]() mutable {
    struct WakeLoop {
      ~WakeLoop() { g_main_context_wakeup(nullptr); }  // the waiting loop looks at the result at once
    } wake;
    return work();
  });
  spin_until([&] { return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, limit);
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(0)), std::future_status::ready) << "the worker did not finish";
  return result.get();
}

}  // namespace vellumbird::testing
