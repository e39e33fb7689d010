// The one hop from any thread to the main thread, where the window toolkit
// and the web view live. Nothing else touches the main loop from a worker.
#pragma once

#include <functional>

namespace vellumbird {

// Runs `work` on the main loop's thread, after the work posted before it
// (from any thread): posts are handled in the order they were made.
// Thread-safe. Work posted after the main loop has ended never runs.
void post_to_main(std::function<void()> work);

// True on the thread that is running the main loop right now (inside a
// dispatch of it). Workers get false. Thread-safe.
bool on_main_thread();

}  // namespace vellumbird
