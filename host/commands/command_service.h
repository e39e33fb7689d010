// The command service: the five host commands the front end calls by name.
//
// A call is matched by exact name, its arguments are bound (binding.h), and
// the command runs as a task of its own on the TaskRunner, never on the
// caller's thread. Every call gets exactly one reply: the command's JSON value
// or one failure text. Inputs the host supplies itself (the completion slot,
// the PDF engine) are captured by the handlers when the host wires them, so
// no key of the argument object can reach or replace them.
// Thread-safe.
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/commands/command_args.h"
#include "host/runtime/task_runner.h"

namespace vellumbird {

// Emits one host event to the front end. Callable from any thread; the events
// one task emits reach the front end in the order it emitted them.
using EventEmitter = std::function<void(std::string_view event, nlohmann::json payload)>;

// A command's outcome: its value, or the failure text the caller sees.
using Answer = std::expected<nlohmann::json, std::string>;
using Reply = std::function<void(Answer)>;

// A platform facility the front end calls by a name of its own (window
// controls, dialogs, files, ...). It reads its own arguments from the JSON
// object and answers like a command.
using Facility = std::function<Answer(const nlohmann::json& args, const EventEmitter& emit)>;
using Facilities = std::map<std::string, Facility, std::less<>>;

// The command bodies. A handler left empty answers that the command is not
// available in this build.
struct CommandHandlers {
  std::function<Answer(StreamAiCompletionArgs, const EventEmitter&)> stream_ai_completion{};
  std::function<Answer()> stop_ai_completion{};
  std::function<Answer(GetAiModelsArgs)> get_ai_models{};
  std::function<Answer(DetectLangArgs)> detect_lang_command{};
  std::function<Answer(ReadDocumentTextArgs)> read_document_text{};
  // Names other than the five commands; a name matching neither is refused.
  Facilities facilities{};
};

class CommandService {
 public:
  // `runner` must outlive the service and every task it started.
  CommandService(TaskRunner& runner, CommandHandlers handlers);

  // Runs `command` with `args` on a worker and calls `reply` there, once,
  // whatever happens: a body that throws answers with a failure text. When no
  // worker can be started, `reply` is called on the caller's thread instead.
  // `emit` is kept by the command for as long as it (or a task it starts)
  // emits events.
  void call(std::string command, nlohmann::json args, EventEmitter emit, Reply reply);

  // Runs a call on the calling thread, for callers that are workers already,
  // and answers once whatever happens, as `call` does.
  Answer answer(std::string_view command, const nlohmann::json& args, const EventEmitter& emit) const;

  // As `answer`, but what the body throws reaches the caller.
  Answer run(std::string_view command, const nlohmann::json& args, const EventEmitter& emit) const;

 private:
  TaskRunner& runner_;
  CommandHandlers handlers_;
};

}  // namespace vellumbird
