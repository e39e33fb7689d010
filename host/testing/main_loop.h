// Running facility code on a worker while the test's own thread runs the
// GLib main loop, as the application does. Test code only.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace vellumbird::testing {

// Runs `work` on a worker while this thread runs the main loop, until the
// worker is done or `limit` passes; answers the worker's result.
template <class F>
auto on_worker(F work, std::chrono::seconds limit = std::chrono::seconds(5)) {
  auto result = std::async(std::launch::async, std::move(work));
  const gint64 deadline = g_get_monotonic_time() + limit.count() * G_USEC_PER_SEC;
  while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
         g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(0)), std::future_status::ready) << "the worker did not finish";
  return result.get();
}

// Runs the main loop until `done()` holds or five seconds pass.
template <class Pred>
bool spin_until(Pred done) {
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
  return done();
}

}  // namespace vellumbird::testing
