// The body of one streaming chat completion: the request to the service, the
// reading of its streamed answer, and the events that report it.
//
// Events: zero or more `ai_response` (a piece of answer text, in order) and
// `ai_reasoning` (a piece of a reasoning model's thinking, sent by the
// service apart from the answer), then exactly one of
//   `ai_done`  (null)  the answer body ended cleanly, "[DONE]" or not;
//   `ai_error` (text)  the request could not be made ("builder error",
//                      "error sending request for url (ADDRESS)"), the
//                      service redirected it to another origin ("redirect to
//                      another origin refused for url (ADDRESS): the service
//                      redirected to TARGET"), the service answered a
//                      non-success status ("API Error: " and the message of
//                      its JSON error object, else its body decoded in the
//                      Content-Type's charset) or reported a failure
//                      inside the stream ("API Error: " and its message),
//                      the body broke off ("request or response body error
//                      for url (ADDRESS)"), or a line of it was longer than
//                      the line limit ("the service sent a line longer than
//                      16 MiB for url (ADDRESS)").
// The service's own text is shown cut to kMaxShownText (charset_decoding.h).
// An "API Error" is also logged, by status and size only: a service may echo
// the prompt, and no text of a document reaches the log.
// A body that turns out not to be a stream (no stream line in it, and not
// labelled text/event-stream) is read whole: a chat completion gives its
// thinking and answer and `ai_done`, a JSON failure `ai_error` "API Error: "
// and its message, anything else `ai_error` naming its type and size.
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

// The bytes of a non-success body read: enough for kMaxShownText of text in
// any character set the decoder knows.
inline constexpr std::size_t kMaxErrorBody = 16 * 1024;

// Runs the completion described by `args` to its end (or its abort).
// `error_log` receives one line for every "API Error" that ends a completion
// (standard error, in the host): "API Error: HTTP " + code and reason +
// " (body of N bytes, not logged)" ("at least N bytes" when cut at
// kMaxErrorBody), or "API Error: failure reported in the stream (message
// of N bytes, not logged)".
void run_completion(const StreamAiCompletionArgs& args, const EventEmitter& emit, AbortSignal& abort,
                    const LineSink& error_log);

}  // namespace vellumbird::ai
