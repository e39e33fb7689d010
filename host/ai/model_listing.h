// `get_ai_models`: one model-list request to the service, answered with the
// list or one failure text.
//
// GET the endpoint (trailing "/" removed) followed by "/v1/models", with the
// authorization header rule, within 5 seconds for connection, head and body
// together. Failure texts:
//   "无法连接 AI 服务: " + the client's description (the request could not
//       be made, or the limit passed before the head), or + "redirect to
//       another origin refused for url (ADDRESS): the service redirected to
//       TARGET" (nothing is sent to another origin);
//   "获取模型失败: HTTP " + code, space, reason phrase (non-success status;
//       its body is not read);
//   "解析模型列表失败: " + "request or response body error for url (ADDRESS)"
//       (the body broke off, passed the limit, or grew past 16 MiB) or
//       "error decoding response body" (not a model list).
// No state is kept between calls. Thread-safe; blocks the calling thread.
#pragma once

#include <chrono>
#include <cstddef>

#include "host/commands/command_args.h"
#include "host/commands/command_service.h"

namespace vellumbird::ai {

inline constexpr std::chrono::milliseconds kModelListTimeLimit{5000};
inline constexpr std::size_t kMaxModelListBody = 16 * 1024 * 1024;

Answer list_models(const GetAiModelsArgs& args, std::chrono::milliseconds time_limit = kModelListTimeLimit);

}  // namespace vellumbird::ai
