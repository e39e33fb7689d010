/*
 * Sends one model-list request and turns its outcome into the list or a single failure text. The
 * address and header are built first, the two handlers then collect the status and body while
 * `perform_transfer` runs, and the checks after it go from the earliest stage of the exchange to
 * the latest.
 */
#include "host/ai/model_listing.h"

#include <string>

#include "host/ai/auth_header.h"
#include "host/ai/http_transfer.h"
#include "host/ai/model_list.h"
#include "host/ai/service_address.h"
#include "host/ai/status_reason.h"

namespace vellumbird::ai {

Answer list_models(const GetAiModelsArgs& args, std::chrono::milliseconds time_limit) {
  const std::string cannot_connect = "无法连接 AI 服务: ";
  const std::string unreadable = "解析模型列表失败: ";

  auto address = service_address(args.endpoint, "/v1/models");
  if (!address) return std::unexpected(cannot_connect + address.error());

  HttpRequest request{.url = *address, .time_limit = time_limit};
  if (auto authorization = authorization_value(args.api_key))
    request.headers.push_back("Authorization: " + *authorization);

  long status = 0;
  std::string body;
  bool too_large = false;
  const TransferHandlers handlers{
      .on_head =
          [&](const ResponseHead& head) {
            status = head.status;
            return status >= 200 && status <= 299;  // a failure's body is not read
          },
      .on_body =
          [&](std::string_view bytes) {
            // Tested before appending, so `body` never grows past the limit; landing exactly on it
            // is still accepted.
            if (body.size() + bytes.size() > kMaxModelListBody) {
              too_large = true;
              return false;
            }
            body.append(bytes);
            return true;
          },
  };
  const TransferResult result = perform_transfer(request, handlers);

  if (result.end == TransferEnd::not_sent)
    return std::unexpected(cannot_connect + describe_failure(kSendError, *address));
  if (result.end == TransferEnd::redirect_refused)
    return std::unexpected(cannot_connect + describe_refused_redirect(*address, result.redirect_target));
  // Tested before `end`: `on_head` turns a 404 away, and that must be reported by its status, not
  // as a broken body.
  if (status < 200 || status > 299) return std::unexpected("获取模型失败: HTTP " + status_text(status));
  if (result.end != TransferEnd::complete || too_large)
    return std::unexpected(unreadable + describe_failure(kBodyError, *address));
  auto models = read_model_list(body);
  if (!models) return std::unexpected(unreadable + std::string(kDecodeError));
  return std::move(*models);
}

}  // namespace vellumbird::ai
