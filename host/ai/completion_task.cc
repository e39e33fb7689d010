#include "host/ai/completion_task.h"

#include <string>

#include "host/ai/auth_header.h"
#include "host/ai/charset_decoding.h"
#include "host/ai/chat_request.h"
#include "host/ai/completion_stream.h"
#include "host/ai/http_transfer.h"
#include "host/ai/service_address.h"
#include "host/ai/sse_line_reader.h"
#include "host/ai/status_reason.h"

namespace vellumbird::ai {
namespace {

// What the answer turned out to be once its head arrived.
struct ServiceAnswer {
  long status = 0;
  bool success = false;
  std::string content_type;
  std::string error_body;  // the first kMaxErrorBody bytes of a non-success body
  bool error_body_cut = false;
};

std::string line_too_long(std::string_view address) {
  const std::string limit = std::to_string(SseLineReader::kDefaultMaxLine / (1024 * 1024)) + " MiB";
  return describe_failure("the service sent a line longer than " + limit, address);
}

}  // namespace

void run_completion(const StreamAiCompletionArgs& args, const EventEmitter& emit, AbortSignal& abort,
                    const LineSink& error_log) {
  // Every event goes through the abort gate: after the abort, none.
  const auto send = [&](std::string_view event, nlohmann::json payload) {
    return abort.unless_aborted([&] { emit(event, std::move(payload)); });
  };

  auto address = service_address(args.endpoint, "/v1/chat/completions");
  if (!address) {
    send("ai_error", address.error());
    return;
  }

  HttpRequest request{
      .url = *address, .post_body = chat_completion_body(args.payload), .headers = {"Content-Type: application/json"}};
  if (auto authorization = authorization_value(args.api_key))
    request.headers.push_back("Authorization: " + *authorization);

  ServiceAnswer answer;
  CompletionStreamReader stream;
  const auto on_piece = [&](std::string_view piece) { return send("ai_response", std::string(piece)); };
  const TransferHandlers handlers{
      .on_head =
          [&](const ResponseHead& head) {
            answer.status = head.status;
            answer.success = head.status >= 200 && head.status <= 299;
            answer.content_type = head.content_type;
            return true;
          },
      .on_body =
          [&](std::string_view bytes) {
            if (answer.success) return stream.feed(bytes, on_piece);
            const std::size_t room = kMaxErrorBody - answer.error_body.size();
            answer.error_body.append(bytes.substr(0, room));
            answer.error_body_cut = bytes.size() >= room;
            return !answer.error_body_cut;  // stop once the limit is reached
          },
  };
  const TransferResult result = perform_transfer(request, handlers, &abort);

  switch (result.end) {
    case TransferEnd::aborted:
      return;
    case TransferEnd::not_sent:
      send("ai_error", describe_failure(kSendError, *address));
      return;
    case TransferEnd::redirect_refused:
      send("ai_error", describe_refused_redirect(*address, result.redirect_target));
      return;
    case TransferEnd::complete:
    case TransferEnd::stopped:
    case TransferEnd::body_failed:
      break;
  }

  if (!answer.success) {
    // A body that broke off is no body at all; one cut at the limit is kept.
    const bool readable = result.end != TransferEnd::body_failed;
    const std::string text = readable ? decode_body_text(answer.error_body, answer.content_type) : std::string();
    if (abort.aborted()) return;
    error_log("API Error: HTTP " + status_text(answer.status) + " (body of " +
              (answer.error_body_cut ? "at least " : "") + std::to_string(answer.error_body.size()) +
              " bytes, not logged)");
    send("ai_error", "API Error: " + shown_text(text));
    return;
  }

  if (result.end == TransferEnd::complete) stream.finish(on_piece);
  if (stream.failure()) {
    if (abort.aborted()) return;
    error_log("API Error: failure reported in the stream (message of " + std::to_string(stream.failure()->size()) +
              " bytes, not logged)");
    send("ai_error", "API Error: " + shown_text(*stream.failure()));
  } else if (stream.line_too_long()) {
    send("ai_error", line_too_long(*address));
  } else if (result.end == TransferEnd::body_failed) {
    send("ai_error", describe_failure(kBodyError, *address));
  } else if (result.end == TransferEnd::complete) {
    send("ai_done", nullptr);
  }
  // Stopped without a failure: the piece handler saw the abort; nothing more.
}

}  // namespace vellumbird::ai
