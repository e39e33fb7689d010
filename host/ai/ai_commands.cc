#include "host/ai/ai_commands.h"

#include "host/ai/model_listing.h"
#include "host/common/console.h"

#include <exception>
#include <new>
#include <string>

namespace vellumbird::ai {

AiLog console_log() { return AiLog{.out_line = console::out_line, .err_line = console::err_line}; }

void add_ai_handlers(CommandHandlers& handlers, TranslationState& state, TaskRunner& runner, AiLog log) {
  handlers.stream_ai_completion = [&state, &runner, err_line = log.err_line](StreamAiCompletionArgs args,
                                                                             const EventEmitter& emit) -> Answer {
    const bool started = state.start(runner, [args = std::move(args), emit, err_line](AbortSignal& abort) {
      // A completion always ends with one `ai_done` or `ai_error`, even when
      // its body throws; the page would otherwise wait for it forever.
      try {
        run_completion(args, emit, abort, err_line);
      } catch (const std::bad_alloc&) {
        abort.unless_aborted([&] { emit("ai_error", "Internal Error: not enough memory"); });
      } catch (const std::exception& e) {
        abort.unless_aborted([&] { emit("ai_error", std::string("Internal Error: ") + e.what()); });
      }
    });
    if (!started) return std::unexpected("command stream_ai_completion failed: no worker thread could be started");
    return nullptr;
  };
  handlers.stop_ai_completion = [&state, out_line = log.out_line]() -> Answer {
    if (state.stop()) out_line("AI Task Aborted.");
    return nullptr;
  };
  handlers.get_ai_models = [](GetAiModelsArgs args) -> Answer { return list_models(args); };
}

}  // namespace vellumbird::ai
