// The host's shared state: what the command bodies reach besides their
// arguments. Created once per process (window or `vellumbird invoke`) and
// kept until it ends; each member guards itself.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "host/ai/completion_pool.h"
#include "host/ai/translation_state.h"
#include "host/documents/page_pictures.h"
#include "host/documents/pdf_state.h"

namespace vellumbird {

// Binds the PDF engine (set_up_pdf_state with the host's log).
using PdfBinder = std::function<std::expected<std::unique_ptr<PdfState>, std::string>()>;

struct HostState {
  // The completion slot of `stream_ai_completion` and `stop_ai_completion`.
  // The host closes it before waiting for its tasks at exit, so a streaming
  // completion cannot hold the process open.
  ai::TranslationState translation;
  // The completions that run side by side under the page's request ids;
  // closed with the slot.
  ai::CompletionPool pool;

  // The last page pictures drawn for `render_document_page`.
  PagePictureCache page_pictures;

  // The window binds the engine in its set-up step (set_pdf), before any
  // command can run. The command line gives a binder instead, used when the
  // first document is read, so the commands that never touch the engine do
  // not pay for loading it.
  HostState() = default;
  explicit HostState(PdfBinder bind_when_needed) : bind_(std::move(bind_when_needed)) {}

  // Before any command can run.
  void set_pdf(std::unique_ptr<PdfState> bound) { pdf_ = std::move(bound); }

  // The engine, bound now if it is bound late and this is the first call;
  // the binding's failure otherwise (the same failure every time).
  std::expected<PdfState*, std::string> pdf() {
    std::call_once(bound_once_, [this] {
      if (pdf_ || !bind_) return;
      auto bound = bind_();
      if (bound)
        pdf_ = std::move(*bound);
      else
        bind_failure_ = "the PDF engine could not be loaded: " + bound.error();
    });
    if (!bind_failure_.empty()) return std::unexpected(bind_failure_);
    return pdf_.get();
  }

 private:
  std::unique_ptr<PdfState> pdf_;
  PdfBinder bind_;
  std::once_flag bound_once_;
  std::string bind_failure_;
};

}  // namespace vellumbird
