// One HTTP request to the AI service through libcurl, with its response head
// and body handed to the caller as they arrive.
//
// Every transfer has its own easy and multi handle and its own connection,
// closed when it ends (nothing is reused between requests). TLS is verified;
// redirects are followed only within the origin of the request (scheme,
// host and port: service_address.h), and a redirect anywhere else ends the
// transfer before anything is sent there; proxies configured in the
// environment are honoured except for the loopback addresses. The caller's
// thread waits in curl_multi_poll, which an abort wakes at once.
// Thread-safety: perform_transfer() may run on many threads at once; the
// handlers are called on the calling thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ai/abort_signal.h"

namespace vellumbird::ai {

struct HttpRequest {
  std::string url{};                       // a normalised address (service_address.h)
  std::optional<std::string> post_body{};  // POST with this body; GET without one
  std::vector<std::string> headers{};      // "Name: value" lines
  // Limit on the whole exchange (connection, head and body); none by default.
  std::optional<std::chrono::milliseconds> time_limit{};
};

struct ResponseHead {
  long status = 0;
  std::string content_type{};  // empty when the answer has none
};

struct TransferHandlers {
  // The final response head (after interim answers and followed redirects).
  // False: stop without reading the body.
  std::function<bool(const ResponseHead&)> on_head{};
  // Body bytes as they arrive. False: stop reading.
  std::function<bool(std::string_view bytes)> on_body{};
};

enum class TransferEnd {
  complete,          // the body ended cleanly
  not_sent,          // failed before a response head arrived (cannot connect, lost, time limit)
  body_failed,       // failed after the head: the body did not end cleanly
  stopped,           // a handler said stop
  aborted,           // the abort signal was raised
  redirect_refused,  // the service redirected to another origin; nothing was sent there
};

struct TransferResult {
  TransferEnd end = TransferEnd::complete;
  std::string detail{};  // curl's description of a failure, for logs
  // redirect_refused: the address the service pointed to (as given when it
  // is not a valid address).
  std::string redirect_target{};
};

// Runs the request to its end. `abort`, when given, must outlive the call.
TransferResult perform_transfer(const HttpRequest& request, const TransferHandlers& handlers,
                                AbortSignal* abort = nullptr);

}  // namespace vellumbird::ai
