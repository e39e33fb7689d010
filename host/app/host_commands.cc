#include "host/app/host_commands.h"

#include "host/ai/ai_commands.h"
#include "host/documents/document_reader.h"
#include "host/documents/language_detection.h"
#include "host/facilities/file_access.h"

namespace vellumbird {

CommandHandlers host_command_handlers(HostState& state, TaskRunner& runner, const FileGrants* page_scope) {
  CommandHandlers handlers;
  ai::add_ai_handlers(handlers, state.translation, runner);
  handlers.facilities.merge(ai::pool_facilities(state.pool, runner));
  handlers.detect_lang_command = [](DetectLangArgs a) -> Answer { return detect_language(a.text); };
  handlers.read_document_text = [&state, page_scope](ReadDocumentTextArgs a) -> Answer {
    auto pdf = state.pdf();
    if (!pdf) return std::unexpected(std::move(pdf.error()));
    auto read = page_scope ? read_chosen_document(*page_scope, *pdf, a.path) : read_document(*pdf, a.path, a.path);
    if (!read) return std::unexpected(std::move(read.error()));
    if (!a.furniture) return std::move(read->text);
    nlohmann::json furniture = nlohmann::json::array();
    for (PageFurniture& line : read->furniture)
      furniture.push_back({{"page", line.page}, {"text", std::move(line.text)}});
    return nlohmann::json{{"text", std::move(read->text)}, {"furniture", std::move(furniture)}};
  };
  return handlers;
}

}  // namespace vellumbird
