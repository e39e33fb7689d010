// The host's shared state: what the command bodies reach besides their
// arguments. Created once per process (window or `vellumbird invoke`) and
// kept until it ends; each member guards itself.
#pragma once

#include <memory>

#include "host/ai/translation_state.h"
#include "host/documents/pdf_state.h"

namespace vellumbird {

struct HostState {
  // The completion slot of `stream_ai_completion` and `stop_ai_completion`.
  // The host closes it before waiting for its tasks at exit, so a streaming
  // completion cannot hold the process open.
  ai::TranslationState translation;
  // The PDF engine, set by the set-up step before any command can run.
  std::unique_ptr<PdfState> pdf;
};

}  // namespace vellumbird
