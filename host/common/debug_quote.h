// Quoting of text in the debug form the host's log lines and failure texts
// use: enclosed in double quotes, quotes and backslashes escaped, control
// characters written as escapes (\t, \r, \n, \0, otherwise \u{hex}).
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace vellumbird {

// `text` is UTF-8; malformed bytes are written as U+FFFD.
std::string debug_quote(std::string_view text);

}  // namespace vellumbird
