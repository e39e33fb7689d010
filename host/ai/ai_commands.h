// The AI client's three command bodies, wired to the host's completion slot:
//   stream_ai_completion  aborts the running completion, starts a new one as
//                         a task on the runner, answers null; its outcome
//                         arrives as events (completion_task.h);
//   stop_ai_completion    aborts the running completion without an event and
//                         writes "AI Task Aborted." to standard output when
//                         there was one; answers null;
//   get_ai_models         the model list (model_listing.h).
// and, for completions that run side by side (completion_pool.h), three
// facilities:
//   start_pooled_completion  {id, endpoint, apiKey, payload}: starts the
//                            completion under `id` and answers null, or fails
//                            (bad id, id running, kMaxPooledRequests running);
//                            its events are those of a completion, renamed
//                            `ai_pool_response`, `ai_pool_reasoning`,
//                            `ai_pool_done`, `ai_pool_error`, each with the
//                            payload {"id": ID, "data": the event's payload};
//   stop_pooled_completion   {id}: aborts it without an event; answers
//                            whether it was running;
//   stop_pooled_completions  aborts them all without an event; answers how
//                            many were running.
// Thread-safe; `state` and `runner` must outlive every call and task.
#pragma once

#include "host/ai/completion_pool.h"
#include "host/ai/completion_task.h"
#include "host/ai/translation_state.h"
#include "host/commands/command_service.h"
#include "host/runtime/task_runner.h"

namespace vellumbird::ai {

// Where the client's log lines go: standard output and standard error by
// default.
struct AiLog {
  LineSink out_line;
  LineSink err_line;
};
AiLog console_log();

// Sets the three AI handlers of `handlers`.
void add_ai_handlers(CommandHandlers& handlers, TranslationState& state, TaskRunner& runner, AiLog log = console_log());

// The three pool facilities.
Facilities pool_facilities(CompletionPool& pool, TaskRunner& runner, AiLog log = console_log());

}  // namespace vellumbird::ai
