// The document reader behind `read_document_text` (module host/documents):
// PDF files become one text, page by page (text pages as extracted, pages
// without text as page-image markers, page_image.h), cleaned of layout line
// breaks (text_cleanup.h); plain-text and Markdown files come back as
// stored; DOCX is left to the front end.
//
// Thread-safety: read_document_text may run on any thread; the PDF branch
// holds `PdfState`'s lock from before the file is opened until the text is
// built, so PDF reads run one at a time. Nothing is kept between calls.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "host/documents/pdf_state.h"

namespace vellumbird {

// The extension of the last component of `path`, lower-cased: the part after
// its last dot. None for a name without a dot or whose only dot comes first.
std::optional<std::string> document_extension(std::string_view path);

// The failure texts of an I/O error: "No such file or directory (os error 2)"
// for text files, and its debug form for a PDF that cannot be opened,
// "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }".
std::string os_error_text(std::error_code error);
std::string os_error_debug_form(std::error_code error);

// Chooses by extension and reads: "pdf" through the engine, "txt" and "md" as
// UTF-8 text, "docx" and every other extension refused. The failure is the
// text the caller shows. `pdf` is needed on the PDF branch only; null there
// fails with a text saying the engine is not set up.
std::expected<std::string, std::string> read_document_text(PdfState* pdf, const std::string& path);

// The PDF branch alone, for a caller that holds `pdf.lock`: reads the
// document with `engine` and cleans its text up.
std::expected<std::string, std::string> read_pdf_text(const PdfEngine& engine, const std::string& path);

}  // namespace vellumbird
