// The one place where an errno value becomes text in the host's failure
// texts: "CONTEXT: DESCRIPTION" ("cannot open /tmp/x: No such file or
// directory"). Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace vellumbird {

// `error` is an errno value (ENOENT, ...).
std::string errno_text(std::string_view context, int error);

}  // namespace vellumbird
