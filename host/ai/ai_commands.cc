#include "host/ai/ai_commands.h"

#include "host/ai/model_listing.h"
#include "host/common/console.h"

namespace vellumbird::ai {

AiLog console_log() { return AiLog{.out_line = console::out_line, .err_line = console::err_line}; }

void add_ai_handlers(CommandHandlers& handlers, TranslationState& state, TaskRunner& runner, AiLog log) {
  handlers.stream_ai_completion = [&state, &runner, err_line = log.err_line](StreamAiCompletionArgs args,
                                                                             const EventEmitter& emit) -> Answer {
    state.start(runner, [args = std::move(args), emit, err_line](AbortSignal& abort) {
      run_completion(args, emit, abort, err_line);
    });
    return nullptr;
  };
  handlers.stop_ai_completion = [&state, out_line = log.out_line]() -> Answer {
    if (state.stop()) out_line("AI Task Aborted.");
    return nullptr;
  };
  handlers.get_ai_models = [](GetAiModelsArgs args) -> Answer { return list_models(args); };
}

}  // namespace vellumbird::ai
