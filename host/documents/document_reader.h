// The document reader behind `read_document_text` (module host/documents):
// PDF files become one text, page by page (text pages laid out as a reader
// sees them, page_layout.h: page furniture set apart, paragraphs and
// headings parted by a blank line, tables and fixed-width text kept line by
// line; pages without text as page-image markers that name the page,
// page_image.h, drawn only on request by render_pdf_page), their
// paragraphs cleaned of layout line breaks (text_cleanup.h); plain-text and
// Markdown files come back as stored; DOCX is left to the front end.
//
// Budget: the whole text is built in memory and answered in one piece, so a
// read is bounded (DocumentLimits) and refused before it can exhaust memory:
// a text or Markdown file larger than its limit, and a PDF file larger than
// its limit, are refused on their size before a byte is read; a PDF of more
// pages than its limit is refused on its page count before a page is
// visited; a PDF whose text outgrows its limit stops at that page.
// Paths with a NUL character are refused (path_text.h).
//
// Thread-safety: read_document_text may run on any thread; the PDF branch
// holds `PdfState`'s lock from before the file is opened until the text is
// built, so PDF reads run one at a time (each one may read its pages on a
// few threads of its own, read_pdf_document). Nothing is kept between calls.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

struct DocumentLimits {
  // Text and Markdown files are answered as stored: 64 MiB of text, the cap
  // the page's own file reads have (file_access.h); the answer's JSON is at
  // most six times that (every byte a \u escape).
  std::uint64_t text_file_bytes = std::uint64_t{64} << 20;
  // A PDF file is read lazily, page by page; one larger than this is refused
  // on its size (a sparse or runaway file, not a document to translate).
  std::uint64_t pdf_file_bytes = std::uint64_t{512} << 20;
  // Every page becomes at least one block of the page's list and of the
  // journal, and the reader keeps every page's layout until the furniture is
  // told apart: 10,000 pages (five times a long scanned book) keep that
  // within a few hundred MB. A document of more pages is refused at once,
  // before its pages are read.
  int pdf_pages = 10000;
  // The text of a PDF; the clean-up copies it a few times, and the answer
  // crosses to the page whole.
  std::size_t pdf_text_bytes = std::size_t{256} << 20;
};

// The failure texts of the budget: "file is larger than the 64 MiB limit of
// text and Markdown files: 10737418240 bytes" and
// "file is larger than the 512 MiB limit of PDF files: ... bytes" for a file,
// "the document has 100000 pages, more than the 10000 pages a document may
// have" for a PDF's page count,
// "document text is larger than the 256 MiB limit at page 812 of 2000" for
// a PDF's text (limits that are no whole number of MiB are given in bytes).
//
// Chooses by extension and reads: "pdf" through the engine, "txt" and "md" as
// UTF-8 text, "docx" and every other extension refused. The failure is the
// text the caller shows. `pdf` is needed on the PDF branch only; null there
// fails with a text saying the engine is not set up.
//
// `path` names the document and its extension chooses the reader; `file` is
// what is opened: `path` itself, or the real path a caller's scope check
// resolved it to, so that the file read is the file checked.
std::expected<std::string, std::string> read_document_text(PdfState* pdf, const std::string& path,
                                                           const std::string& file, const DocumentLimits& limits = {});
inline std::expected<std::string, std::string> read_document_text(PdfState* pdf, const std::string& path) {
  return read_document_text(pdf, path, path);
}

// A document's text and, apart from it, the page furniture (running headers,
// footers, page numbers) left out of it: a PDF's only, none for other files.
struct PageFurniture {
  int page = 0;  // from 1
  std::string text;
};
struct DocumentText {
  std::string text;
  std::vector<PageFurniture> furniture;
};

// read_document_text with the furniture kept apart; the same choice of reader,
// the same budget and the same failures.
std::expected<DocumentText, std::string> read_document(PdfState* pdf, const std::string& path, const std::string& file,
                                                       const DocumentLimits& limits = {});

// The PDF branch alone, for a caller that holds `pdf.lock`: reads the
// document with `engine`, lays its pages out (page_layout.h) and cleans its
// paragraphs up.
// The pages are read on up to `workers` threads (0: as suits the machine
// and the document, at most 4, one for a document of a few pages), each
// through its own opening of the document, when the engine can open one
// again (our own engine; a genuine PDFium reads on one thread). The text,
// the furniture and the failures are the same whatever the number: a text
// that outgrows its limit fails at the same page, the first in page order
// at which it passes the limit, and the threads stop reading soon after.
std::expected<DocumentText, std::string> read_pdf_document(const PdfEngine& engine, const std::string& path,
                                                           const DocumentLimits& limits = {}, int workers = 0);
// The same, its text alone.
std::expected<std::string, std::string> read_pdf_text(const PdfEngine& engine, const std::string& path,
                                                      const DocumentLimits& limits = {});

// Page `page` (from 1, as its marker names it) of the PDF in `path`, drawn
// 800 pixels wide (the height in proportion) over opaque white with its
// annotations, as a PNG file. The same refusals of the file as
// read_pdf_document, and "page 7 is not in the document, which has 3 pages".
// For a caller that holds `pdf.lock`.
std::expected<std::string, std::string> render_pdf_page(const PdfEngine& engine, const std::string& path, int page,
                                                        const DocumentLimits& limits = {});

// The number of pages of the PDF in `path`, with the same refusals. For a
// caller that holds `pdf.lock`.
std::expected<int, std::string> pdf_page_count(const PdfEngine& engine, const std::string& path,
                                               const DocumentLimits& limits = {});

}  // namespace vellumbird
