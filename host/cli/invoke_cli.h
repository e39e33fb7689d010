// `vellumbird invoke`: runs host commands without a window, for diagnostics,
// scripting and tests, through the same command service and binding.
//
//   vellumbird invoke COMMAND [JSON-ARGS]
//   vellumbird invoke -        (one {"cmd": NAME, "args": {...}} per input line,
//                               with an optional "id": a string or a number)
//
// Standard output gets one JSON line per event, {"event": NAME, "payload": P},
// and one per outcome, {"answer": VALUE} or {"failure": TEXT}. A line's "id"
// is put on its outcome and on the events of the completion it starts, as
// {"id": ID, ...}: outcomes come in the order calls end, not the order of the
// input. Input lines run on a fixed pool of invoke_workers() threads; reading
// waits while the pool's queue is full. It returns once
// the input has ended and every task it started (a streaming completion
// included) has ended. Exit code: 0 when every call was answered, 1 when one
// failed or an input line could not be read, 2 for a usage error.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/commands/command_service.h"

namespace vellumbird {

using LineWriter = std::function<void(std::string_view line)>;

// The output line of an event, {"event": NAME, "id": ID, "payload": P}
// (without "id" when `id` is empty), as compact JSON text.
std::string event_line(std::string_view event, const nlohmann::json& payload, const std::optional<nlohmann::json>& id);

// How many calls of `invoke -` run at once.
std::size_t invoke_workers();

// `args` are the words after "invoke". `write_line` must be thread-safe.
int run_invoke(std::span<const std::string> args, CommandService& service, TaskRunner& runner, std::istream& input,
               const LineWriter& write_line);

}  // namespace vellumbird
