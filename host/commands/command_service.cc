/*
 * Turns a call made by name with JSON arguments into one Answer. The asynchronous entry hands a
 * body to the runner; that body goes through the guarded entry, where exceptions become failure
 * texts, down to the dispatcher that compares names and runs a handler. Handlers are set at
 * construction and only read afterwards, so calls on several workers share them without a lock.
 */
#include "host/commands/command_service.h"

#include "host/commands/binding.h"

#include <exception>
#include <new>

namespace vellumbird {
namespace {

std::unexpected<std::string> not_available(std::string_view command) {
  return std::unexpected("command " + std::string(command) + " is not available in this build");
}

// Binds `args` with `bind` and passes the bound value to `handler`.
template <class Bind, class Handler, class... Extra>
Answer bind_and_run(std::string_view command, const nlohmann::json& args, Bind bind, const Handler& handler,
                    const Extra&... extra) {
  // Binding comes before the check for an empty handler, so a malformed call to an unavailable
  // command answers with the binding error.
  auto bound = bind(args);
  if (!bound) return std::unexpected(bound.error());
  if (!handler) return not_available(command);
  return handler(std::move(*bound), extra...);
}

// The failure a call answers when its body threw: the call still gets its one
// reply. The exception's text is for the caller only, never the log, as it
// may quote the input.
std::string thrown_failure(std::string_view command, std::exception_ptr thrown) {
  const std::string prefix = "command " + std::string(command) + " failed: ";
  // Rethrowing recovers the exception's type. bad_alloc derives from std::exception, so its clause
  // must stand first to win.
  try {
    std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    return prefix + "not enough memory";
  } catch (const std::exception& e) {
    return prefix + e.what();
  } catch (...) {
    return prefix + "unknown error";
  }
}

}  // namespace

CommandService::CommandService(TaskRunner& runner, CommandHandlers handlers)
    : runner_(runner), handlers_(std::move(handlers)) {}

void CommandService::call(std::string command, nlohmann::json args, EventEmitter emit, Reply reply) {
  // command and reply are copied into the body because the failure branch below still needs them
  // after the body has been moved away; args and emit are moved.
  auto body = [this, command, args = std::move(args), emit = std::move(emit), reply]() {
    reply(answer(command, args, emit));
  };
  if (!runner_.spawn(std::move(body)))
    reply(std::unexpected("command " + command + " failed: no worker thread could be started"));
}

Answer CommandService::answer(std::string_view command, const nlohmann::json& args, const EventEmitter& emit) const {
  try {
    return run(command, args, emit);
  } catch (...) {
    return std::unexpected(thrown_failure(command, std::current_exception()));
  }
}

Answer CommandService::run(std::string_view command, const nlohmann::json& args, const EventEmitter& emit) const {
  if (command == "stream_ai_completion")
    return bind_and_run(command, args, binding::stream_ai_completion, handlers_.stream_ai_completion, emit);
  if (command == "stop_ai_completion") {
    if (!handlers_.stop_ai_completion) return not_available(command);
    return handlers_.stop_ai_completion();
  }
  if (command == "get_ai_models") return bind_and_run(command, args, binding::get_ai_models, handlers_.get_ai_models);
  if (command == "detect_lang_command")
    return bind_and_run(command, args, binding::detect_lang_command, handlers_.detect_lang_command);
  if (command == "read_document_text")
    return bind_and_run(command, args, binding::read_document_text, handlers_.read_document_text);
  // Reached only after the fixed names, so a facility registered as get_ai_models would never run.
  if (auto facility = handlers_.facilities.find(command); facility != handlers_.facilities.end())
    return facility->second(args, emit);
  return std::unexpected("command " + std::string(command) + " not found");
}

}  // namespace vellumbird
