/*
 * Binds each command body to the host's state and returns the set as one `CommandHandlers` value.
 * The two document facilities read their arguments, settle the path, ask `state` for the engine
 * and only then do the work, and the first step that fails becomes the answer. Because
 * `state.pdf()` is asked on each request, the engine may be set after the handlers are built.
 */
#include "host/app/host_commands.h"

#include "host/ai/ai_commands.h"
#include "host/commands/arg_reader.h"
#include "host/documents/document_reader.h"
#include "host/documents/language_detection.h"
#include "host/documents/page_pictures.h"
#include "host/facilities/file_access.h"

namespace vellumbird {

CommandHandlers host_command_handlers(HostState& state, TaskRunner& runner, const FileGrants* page_scope) {
  CommandHandlers handlers;
  ai::add_ai_handlers(handlers, state.translation, runner);
  handlers.facilities.merge(ai::pool_facilities(state.pool, runner));
  handlers.detect_lang_command = [](DetectLangArgs a) -> Answer { return detect_language(a.text); };
  // Here the engine is asked for before the path is checked, so a binding failure is answered
  // ahead of a refused path.
  handlers.read_document_text = [&state, page_scope](ReadDocumentTextArgs a) -> Answer {
    auto pdf = state.pdf();
    if (!pdf) return std::unexpected(std::move(pdf.error()));
    auto read = page_scope ? read_chosen_document(*page_scope, *pdf, a.path) : read_document(*pdf, a.path, a.path);
    if (!read) return std::unexpected(std::move(read.error()));
    // The answer has two shapes: a bare string, or an object once `furniture` is asked for. The
    // move is spelled out because a member of a local is not moved implicitly on return.
    if (!a.furniture) return std::move(read->text);
    nlohmann::json furniture = nlohmann::json::array();
    for (PageFurniture& line : read->furniture)
      furniture.push_back({{"page", line.page}, {"text", std::move(line.text)}});
    return nlohmann::json{{"text", std::move(read->text)}, {"furniture", std::move(furniture)}};
  };
  // A page picture and a document's shape come from the same files as its
  // text, under the same scope.
  const auto readable = [page_scope](const std::string& path) -> std::expected<std::string, std::string> {
    return page_scope ? chosen_read_path(*page_scope, path) : path;
  };
  // `readable` is copied into the handler, since the local ends when this function returns.
  handlers.facilities["render_document_page"] = [&state, readable](const nlohmann::json& args,
                                                                   const EventEmitter&) -> Answer {
    const binding::ArgReader bind("render_document_page", args);
    auto path = bind.text("path");
    if (!path) return std::unexpected(path.error());
    auto page = bind.required("page", binding::read_u32);
    if (!page) return std::unexpected(page.error());
    auto file = readable(*path);
    if (!file) return std::unexpected(std::move(file.error()));
    auto pdf = state.pdf();
    if (!pdf) return std::unexpected(std::move(pdf.error()));
    // No document has as many pages as an int cannot count.
    if (*page > 0x7FFFFFFFu) return std::unexpected("page " + std::to_string(*page) + " is not in the document");
    // The cast cannot overflow after the check above: 2147483647 passes and 2147483648 does not.
    // Page 0 also passes, and is refused inside this call.
    return document_page_picture(*pdf, state.page_pictures, *path, *file, static_cast<int>(*page));
  };
  handlers.facilities["document_shape"] = [&state, readable](const nlohmann::json& args,
                                                             const EventEmitter&) -> Answer {
    auto path = binding::ArgReader("document_shape", args).text("path");
    if (!path) return std::unexpected(path.error());
    auto file = readable(*path);
    if (!file) return std::unexpected(std::move(file.error()));
    auto pdf = state.pdf();
    if (!pdf) return std::unexpected(std::move(pdf.error()));
    auto shape = document_shape(*pdf, *path, *file);
    if (!shape) return std::unexpected(std::move(shape.error()));
    return nlohmann::json{{"pages", shape->pages}, {"bytes", shape->bytes}};
  };
  return handlers;
}

}  // namespace vellumbird
