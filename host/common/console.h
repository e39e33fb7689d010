// Whole-line writes to standard output and standard error. Host log lines and
// the JSON lines of `vellumbird invoke` share standard output, so every line
// is written under one lock and flushed: lines never interleave.
// Thread-safe.
#pragma once

#include <string_view>

namespace vellumbird::console {

// Writes `line` and a line feed to standard output, then flushes.
void out_line(std::string_view line);
// Writes `line` and a line feed to standard error.
void err_line(std::string_view line);

}  // namespace vellumbird::console
