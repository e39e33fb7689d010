/*
 * Connects the AI commands to the completion slot and to the pool. A start handler packs its
 * arguments, a copy of the emitter and the error sink into a task; the task receives its
 * AbortSignal, runs the completion, and turns an escaping exception into an error event unless it
 * was aborted. A pooled completion takes the same path behind two more emitters: the first frees
 * the pool's place at the end event, the second renames the event and adds the id.
 */
#include "host/ai/ai_commands.h"

#include "host/ai/model_listing.h"
#include "host/commands/binding.h"
#include "host/common/console.h"

#include <exception>
#include <new>
#include <string>

namespace vellumbird::ai {
namespace {

// A completion always ends with one `ai_done` or `ai_error`, even when its
// body throws; the page would otherwise wait for it forever.
void run_to_one_end(const StreamAiCompletionArgs& args, const EventEmitter& emit, AbortSignal& abort,
                    const LineSink& err_line) {
  try {
    run_completion(args, emit, abort, err_line);
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so this handler has to stand first. The event is sent
    // under the signal's mutex: after an abort it is dropped.
    abort.unless_aborted([&] { emit("ai_error", "Internal Error: not enough memory"); });
  } catch (const std::exception& e) {
    abort.unless_aborted([&] { emit("ai_error", std::string("Internal Error: ") + e.what()); });
  }
}

// "ai_response" -> "ai_pool_response" and so on, the payload under the id.
EventEmitter naming_request(std::string id, EventEmitter emit) {
  // The closure owns the id and the emitter, so it can outlive the call that made it. An event
  // without the "ai_" prefix keeps its whole name behind "ai_pool_".
  return [id = std::move(id), emit = std::move(emit)](std::string_view event, nlohmann::json payload) {
    std::string renamed = "ai_pool_";
    renamed += event.starts_with("ai_") ? event.substr(3) : event;
    emit(renamed, nlohmann::json{{"id", id}, {"data", std::move(payload)}});
  };
}

}  // namespace

AiLog console_log() { return AiLog{.out_line = console::out_line, .err_line = console::err_line}; }

void add_ai_handlers(CommandHandlers& handlers, TranslationState& state, TaskRunner& runner, AiLog log) {
  // The state and the runner are held by reference; the sink is copied because `log` ends with
  // this function.
  handlers.stream_ai_completion = [&state, &runner, err_line = log.err_line](StreamAiCompletionArgs args,
                                                                             const EventEmitter& emit) -> Answer {
    // `emit` is only borrowed from the caller, so the task takes a copy. The null answer below
    // means started, not finished.
    const bool started = state.start(runner, [args = std::move(args), emit, err_line](AbortSignal& abort) {
      run_to_one_end(args, emit, abort, err_line);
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

Facilities pool_facilities(CompletionPool& pool, TaskRunner& runner, AiLog log) {
  Facilities facilities;
  facilities["start_pooled_completion"] = [&pool, &runner, err_line = log.err_line](
                                              const nlohmann::json& json, const EventEmitter& emit) -> Answer {
    auto args = binding::start_pooled_completion(json);
    if (!args) return std::unexpected(std::move(args.error()));
    EventEmitter named = naming_request(args->id, emit);
    // The id is copied and only the completion is moved, so the order in which these arguments are
    // evaluated doesn't matter.
    auto started = pool.start(
        runner, args->id,
        [&pool, id = args->id, completion = std::move(args->completion), named, err_line](AbortSignal& abort) {
          // The page starts the next request as soon as one ends: the place is free by then.
          const EventEmitter releasing = [&](std::string_view event, nlohmann::json payload) {
            // This can run with the signal's mutex held, so release() must not call a method of
            // `abort`.
            if (event == "ai_done" || event == "ai_error") pool.release(id, abort);
            named(event, std::move(payload));
          };
          // `releasing` refers to locals of this task by reference and must not be kept after this
          // call returns.
          run_to_one_end(completion, releasing, abort, err_line);
        });
    if (!started) return std::unexpected("command start_pooled_completion failed: " + started.error());
    return nullptr;
  };
  facilities["stop_pooled_completion"] = [&pool](const nlohmann::json& json, const EventEmitter&) -> Answer {
    auto id = binding::ArgReader("stop_pooled_completion", json).text("id");
    if (!id) return std::unexpected(std::move(id.error()));
    return pool.stop(*id);
  };
  facilities["stop_pooled_completions"] = [&pool](const nlohmann::json&, const EventEmitter&) -> Answer {
    return pool.stop_all();
  };
  return facilities;
}

}  // namespace vellumbird::ai
