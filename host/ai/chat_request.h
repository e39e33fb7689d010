// The body of a chat-completion request built from the front end's
// `AiRequest`: one user message (plain text, or a text part followed by one
// image part per image), the model, the stream flag and the options that are
// set, keys in alphabetical order at every level. `temperature` and `top_p`
// keep their 32-bit value, written as the shortest decimal form of that value
// taken as a double (0.7 goes out as 0.699999988079071).
// Pure function; thread-safe.
#pragma once

#include <string>

#include "host/commands/command_args.h"

namespace vellumbird::ai {

// The JSON text of the request body; building it cannot fail.
std::string chat_completion_body(const AiRequest& request);

}  // namespace vellumbird::ai
