// The body of one streaming chat completion: the request to the service, the
// reading of its streamed answer, and the events that report it.
//
// Events: zero or more `ai_response` (a piece of answer text, in order), then
// exactly one of
//   `ai_done`  (null)  the answer body ended cleanly, "[DONE]" or not;
//   `ai_error` (text)  the request could not be made ("builder error",
//                      "error sending request for url (ADDRESS)"), the
//                      service answered a non-success status ("API Error: "
//                      and its body decoded in the Content-Type's charset,
//                      at most 1 MiB of it; the same line goes to standard
//                      error), the service reported a failure inside the
//                      stream ("API Error: " and its message), or the body
//                      broke off ("request or response body error for url
//                      (ADDRESS)").
// Once `abort` is raised nothing more is emitted and the transfer ends at
// once, whether it waits for the head or for the next chunk.
// Thread-safety: runs on the calling thread; `emit` must be callable from it.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "host/ai/abort_signal.h"
#include "host/commands/command_args.h"
#include "host/commands/command_service.h"

namespace vellumbird::ai {

using LineSink = std::function<void(std::string_view line)>;

// Bounds on what is kept from the network.
inline constexpr std::size_t kMaxErrorBody = 1024 * 1024;

// Runs the completion described by `args` to its end (or its abort).
// `error_log` receives every "API Error: ..." text that ends a completion
// (standard error, in the host).
void run_completion(const StreamAiCompletionArgs& args, const EventEmitter& emit, AbortSignal& abort,
                    const LineSink& error_log);

}  // namespace vellumbird::ai
