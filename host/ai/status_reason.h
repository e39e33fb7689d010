// Standard reason phrases of HTTP status codes, for the model list's failure
// text ("获取模型失败: HTTP 404 Not Found"). Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace vellumbird::ai {

// The phrase the HTTP standard and the IANA status registry give `code`, or
// "<unknown status code>".
std::string_view reason_phrase(long code);

// The three-digit code, a space and its phrase: "404 Not Found".
std::string status_text(long code);

}  // namespace vellumbird::ai
