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
#include "host/ai/stream_line.h"

namespace vellumbird::ai {
namespace {

// What the answer turned out to be once its head arrived.
struct ServiceAnswer {
  long status = 0;
  bool success = false;
  std::string content_type;
  std::string error_body;  // the first kMaxErrorBody bytes of a non-success body
  bool error_body_cut = false;
  std::string whole_body;  // a success body, while no stream line has come
  std::size_t body_size = 0;
};

// Bytes of a successful body kept until it shows itself as a stream: a
// service that ignores `stream` answers with one whole JSON completion.
inline constexpr std::size_t kMaxWholeAnswer = SseLineReader::kDefaultMaxLine;

std::string not_a_completion(const ServiceAnswer& answer, std::size_t size, std::string_view address) {
  const std::string type = answer.content_type.empty() ? "no content type" : shown_text(answer.content_type, 200);
  return describe_failure("the service answered with neither a stream nor a chat completion (" + type + ", " +
                              std::to_string(size) + " bytes)",
                          address);
}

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
  const auto on_piece = [&](CompletionStreamReader::Piece kind, std::string_view piece) {
    return send(kind == CompletionStreamReader::Piece::thinking ? "ai_reasoning" : "ai_response", std::string(piece));
  };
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
            if (answer.success) {
              answer.body_size += bytes.size();
              if (!stream.saw_stream_line() && answer.body_size <= kMaxWholeAnswer) answer.whole_body.append(bytes);
              return stream.feed(bytes, on_piece);
            }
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
    // The usual JSON error object is shown as its message.
    send("ai_error", "API Error: " + shown_text(read_service_failure(text).value_or(text)));
    return;
  }

  if (result.end == TransferEnd::complete) stream.finish(on_piece);
  if (result.end == TransferEnd::complete && !stream.saw_stream_line() && answer.body_size > 0 &&
      !answer.content_type.starts_with("text/event-stream")) {
    // Not a stream: a whole completion, a failure, or something else.
    const std::string text =
        answer.body_size <= kMaxWholeAnswer ? decode_body_text(answer.whole_body, answer.content_type) : std::string();
    if (auto whole = read_chat_answer(text)) {
      if ((whole->reasoning.empty() || on_piece(CompletionStreamReader::Piece::thinking, whole->reasoning)) &&
          on_piece(CompletionStreamReader::Piece::answer, whole->content))
        send("ai_done", nullptr);
    } else if (auto failure = read_service_failure(text)) {
      error_log("API Error: failure reported in the answer (message of " + std::to_string(failure->size()) +
                " bytes, not logged)");
      send("ai_error", "API Error: " + shown_text(*failure));
    } else {
      send("ai_error", not_a_completion(answer, answer.body_size, *address));
    }
    return;
  }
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
