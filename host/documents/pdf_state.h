// The PDF engine behind its lock: bound and initialised once by the set-up
// step, shared by every document read until the process ends. The lock is
// held for the whole reading of one PDF, so documents are read one at a time.
#pragma once

#include <mutex>

#include "host/documents/pdf_engine.h"

namespace vellumbird {

struct PdfState {
  explicit PdfState(PdfEngine bound) : engine(std::move(bound)) {}

  std::mutex lock;
  PdfEngine engine;  // initialised
};

// Binds the engine as the set-up step does (the log line on standard output,
// then the two attempts) and initialises it.
inline std::expected<std::unique_ptr<PdfState>, std::string> set_up_pdf_state(const LogSink& log) {
  auto dir = running_executable_dir();
  if (!dir) return std::unexpected(dir.error());
  auto engine = bind_pdf_engine(*dir, log);
  if (!engine) return std::unexpected(engine.error());
  engine->initialize();
  return std::make_unique<PdfState>(std::move(*engine));
}

}  // namespace vellumbird
