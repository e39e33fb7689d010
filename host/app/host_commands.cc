#include "host/app/host_commands.h"

#include "host/ai/ai_commands.h"
#include "host/documents/document_reader.h"
#include "host/documents/language_detection.h"
#include "host/facilities/file_access.h"

namespace vellumbird {

CommandHandlers host_command_handlers(HostState& state, TaskRunner& runner, const FileGrants* page_scope) {
  CommandHandlers handlers;
  ai::add_ai_handlers(handlers, state.translation, runner);
  handlers.detect_lang_command = [](DetectLangArgs a) -> Answer { return detect_language(a.text); };
  handlers.read_document_text = [&state, page_scope](ReadDocumentTextArgs a) -> Answer {
    auto pdf = state.pdf();
    if (!pdf) return std::unexpected(std::move(pdf.error()));
    auto text = page_scope ? read_chosen_document(*page_scope, *pdf, a.path) : read_document_text(*pdf, a.path);
    if (!text) return std::unexpected(std::move(text.error()));
    return std::move(*text);
  };
  return handlers;
}

}  // namespace vellumbird
