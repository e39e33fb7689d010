#include "host/documents/document_reader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "host/common/debug_quote.h"
#include "host/common/path_text.h"
#include "host/common/unicode_text.h"
#include "host/documents/page_image.h"
#include "host/documents/page_layout.h"
#include "host/documents/text_cleanup.h"

namespace vellumbird {
namespace {

constexpr std::string_view kDocxHint = "DOCX 建议使用前端解析";
constexpr std::string_view kUnsupported = "不支持的格式";
constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";
constexpr float kPageImageWidth = 800.0f;
// The tallest page picture made: 800 x 65535 RGBA pixels is 210 MB. A page
// drawn taller (a ribbon-shaped page of a damaged or hostile file) fails
// instead of exhausting memory.
constexpr int kMaxPageImageHeight = 65535;

// The kind of an errno value, in the names the debug form uses.
std::string_view error_kind(int code) {
  switch (code) {
    case ENOENT:
      return "NotFound";
    case EACCES:
    case EPERM:
      return "PermissionDenied";
    case ECONNREFUSED:
      return "ConnectionRefused";
    case ECONNRESET:
      return "ConnectionReset";
    case EHOSTUNREACH:
      return "HostUnreachable";
    case ENETUNREACH:
      return "NetworkUnreachable";
    case ECONNABORTED:
      return "ConnectionAborted";
    case ENOTCONN:
      return "NotConnected";
    case EADDRINUSE:
      return "AddrInUse";
    case EADDRNOTAVAIL:
      return "AddrNotAvailable";
    case ENETDOWN:
      return "NetworkDown";
    case EPIPE:
      return "BrokenPipe";
    case EEXIST:
      return "AlreadyExists";
    case EAGAIN:
      return "WouldBlock";
    case ENOTDIR:
      return "NotADirectory";
    case EISDIR:
      return "IsADirectory";
    case ENOTEMPTY:
      return "DirectoryNotEmpty";
    case EROFS:
      return "ReadOnlyFilesystem";
    case ELOOP:
      return "FilesystemLoop";
    case ESTALE:
      return "StaleNetworkFileHandle";
    case EINVAL:
      return "InvalidInput";
    case ETIMEDOUT:
      return "TimedOut";
    case ENOSPC:
      return "StorageFull";
    case ESPIPE:
      return "NotSeekable";
    case EDQUOT:
      return "FilesystemQuotaExceeded";
    case EFBIG:
      return "FileTooLarge";
    case EBUSY:
      return "ResourceBusy";
    case ETXTBSY:
      return "ExecutableFileBusy";
    case EDEADLK:
      return "Deadlock";
    case EXDEV:
      return "CrossesDevices";
    case EMLINK:
      return "TooManyLinks";
    case ENAMETOOLONG:
      return "InvalidFilename";
    case E2BIG:
      return "ArgumentListTooLong";
    case EINTR:
      return "Interrupted";
    case ENOSYS:
      return "Unsupported";
    case ENOMEM:
      return "OutOfMemory";
    default:
      return "Uncategorized";
  }
}

std::string engine_error(unsigned long code) {
  return "PdfiumLibraryInternalError(" + std::string(pdf_error_kind_name(code)) + ")";
}

// A limit as the failure texts give it: whole MiB where it is one.
std::string limit_text(std::uint64_t limit) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  if (limit % kMiB == 0) return std::to_string(limit / kMiB) + " MiB";
  return std::to_string(limit) + " bytes";
}

std::string file_too_large(std::string_view kind, std::uint64_t size, std::uint64_t limit) {
  return "file is larger than the " + limit_text(limit) + " limit of " + std::string(kind) + ": " +
         std::to_string(size) + " bytes";
}

// The whole of a regular text file, refused on its size before a byte is
// read. The file reader refuses folders, devices and FIFOs, so a read never
// waits for a writer or runs without end.
std::expected<std::string, std::string> read_text_file(const std::string& file, std::uint64_t limit) {
  auto reader = PdfFileReader::open(file);
  if (!reader) return std::unexpected(os_error_text(reader.error()));
  const std::uint64_t length = (*reader)->length();
  if (length > limit) return std::unexpected(file_too_large("text and Markdown files", length, limit));
  std::string bytes(static_cast<std::size_t>(length), '\0');
  if (bytes.empty()) return bytes;
  FPDF_FILEACCESS* access = (*reader)->access();
  // The length was taken when the file was opened: a file that grows since
  // is read to that length, one that shrinks fails.
  if (access->m_GetBlock(access->m_Param, 0, reinterpret_cast<unsigned char*>(bytes.data()),
                         static_cast<unsigned long>(bytes.size())) == 0)
    return std::unexpected(os_error_text(std::error_code(EIO, std::generic_category())));
  return bytes;
}

// `page` drawn 800 pixels wide, as a PNG file.
std::expected<std::string, std::string> page_png(const PdfEngine& engine, const PdfPage& page) {
  const float width = page.width();
  const float height = page.height();
  const float scale = kPageImageWidth / width;
  const float pixel_width = std::round(width * scale);  // halves away from zero
  const float pixel_height = std::round(height * scale);
  if (!std::isfinite(scale) || !(width > 0) || !(pixel_width >= 1) || !(pixel_height >= 1) ||
      pixel_height > static_cast<float>(kMaxPageImageHeight))
    return std::unexpected(engine_error(FPDF_ERR_PAGE));
  auto bitmap = PdfBitmap::create(engine, static_cast<int>(pixel_width), static_cast<int>(pixel_height));
  if (!bitmap) return std::unexpected(engine_error(FPDF_ERR_UNKNOWN));
  bitmap->fill(0xFFFFFFFF);  // opaque white
  bitmap->render(page, FPDF_ANNOT);
  const std::vector<std::uint8_t> rgba = bitmap->to_rgba();
  if (rgba.empty()) return std::unexpected(engine_error(FPDF_ERR_UNKNOWN));
  return encode_png(rgba, bitmap->width(), bitmap->height());
}

// The document in `path`, refused on its file size and on its page count
// before a page is visited.
std::expected<PdfDocument, std::string> open_pdf(const PdfEngine& engine, const std::string& path,
                                                 const DocumentLimits& limits) {
  auto reader = PdfFileReader::open(path);
  if (!reader) return std::unexpected("IoError(" + os_error_debug_form(reader.error()) + ")");
  if (const std::uint64_t length = (*reader)->length(); length > limits.pdf_file_bytes)
    return std::unexpected(file_too_large("PDF files", length, limits.pdf_file_bytes));
  auto document = PdfDocument::load(engine, std::move(*reader));
  if (!document) return std::unexpected(engine_error(document.error()));
  if (const int pages = document->page_count(); pages > limits.pdf_pages)
    return std::unexpected("the document has " + std::to_string(pages) + " pages, more than the " +
                           std::to_string(limits.pdf_pages) + " pages a document may have");
  return std::move(*document);
}

// What reading one page gave.
struct PageRead {
  enum class Outcome {
    kUnread,      // not read: a page before it ended the text
    kRead,        // laid out (no lines: a page without text)
    kNoPage,      // the engine could not load it: the text ends before it
    kNoTextPage,  // the engine could not take its text: the read fails
  };
  Outcome outcome = Outcome::kUnread;
  PageLayout layout;
  std::size_t bytes = 0;  // what it adds to the document text's size
};

// Pages handed to the threads that read them: each takes the next page in
// order; `end` falls to the first page past which nothing read could change
// the document text.
struct PageQueue {
  std::atomic<int> next{0};
  std::atomic<int> end;
  std::atomic<std::size_t> bytes{0};  // of the pages read so far
  std::size_t limit;

  PageQueue(int pages, std::size_t text_limit) : end(pages), limit(text_limit) {}
  void stop_at(int index) noexcept {
    int current = end.load();
    while (index < current && !end.compare_exchange_weak(current, index)) {
    }
  }
};

// One thread's reading: the queue's pages through `document`, one at a time.
void read_queued_pages(const PdfDocument& document, PageQueue& queue, std::vector<PageRead>& reads) {
  PdfPageChars chars;  // kept from page to page
  for (;;) {
    const int index = queue.next.fetch_add(1);
    if (index >= queue.end.load()) return;
    PageRead& read = reads[static_cast<std::size_t>(index)];
    const std::optional<PdfPage> page = document.page(index);
    const std::optional<PdfTextPage> text_page = page ? page->text_page() : std::nullopt;
    if (!text_page) {
      read.outcome = page ? PageRead::Outcome::kNoTextPage : PageRead::Outcome::kNoPage;
      queue.stop_at(index + 1);
      return;
    }
    text_page->chars(chars);
    read.layout = page_layout(chars, page->width(), page->height());
    if (read.layout.lines.empty()) {
      std::string marker;
      append_page_image_marker(marker, index + 1);
      read.bytes = marker.size();
    } else {
      for (const LayoutLine& line : read.layout.lines) read.bytes += line.text.size() + line.words.size();
    }
    read.outcome = PageRead::Outcome::kRead;
    // Past the limit, a page not yet handed out cannot change the outcome:
    // the read fails at one of the pages before it.
    if (queue.bytes.fetch_add(read.bytes) + read.bytes > queue.limit) queue.stop_at(queue.next.load());
  }
}

// Reads the pages of `document` on up to `workers` threads (0: as suits
// the machine and the document), each through its own opening of the
// document, so that the engine's lock for each is taken by one thread only.
// Every page before the first that ends the text, or at which the text
// passes `text_limit` in page order, is read; the pages after it may be
// left unread.
std::vector<PageRead> read_pages(const PdfDocument& document, int pages, std::size_t text_limit, int workers) {
  std::vector<PageRead> reads(static_cast<std::size_t>(std::max(pages, 0)));
  if (workers <= 0) {
    // A thread costs a second opening of the document: small documents
    // read on one.
    constexpr int kMaxWorkers = 4;
    constexpr int kPagesPerWorker = 8;
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    workers = std::min({kMaxWorkers, threads, std::max(1, pages / kPagesPerWorker)});
  }
  workers = std::min(workers, std::max(pages, 1));
  PageQueue queue(pages, text_limit);
  std::mutex failure_lock;
  std::exception_ptr failure;
  // A failure (no memory) stops every thread and is thrown again here.
  const auto guarded = [&](auto&& body) {
    try {
      body();
    } catch (...) {
      queue.stop_at(0);
      std::lock_guard guard(failure_lock);
      if (!failure) failure = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (int i = 1; i < workers; ++i) {
      try {
        helpers.emplace_back([&] {
          guarded([&] {
            // Without a second opening (the engine cannot, or failed to),
            // this thread leaves the pages to the others.
            if (const std::optional<PdfDocument> again = document.open_again()) read_queued_pages(*again, queue, reads);
          });
        });
      } catch (const std::system_error&) {
        break;  // no more threads: the ones there read every page
      }
    }
    guarded([&] { read_queued_pages(document, queue, reads); });
  }
  if (failure) std::rethrow_exception(failure);
  return reads;
}

}  // namespace

std::optional<std::string> document_extension(std::string_view path) {
  // The last component: trailing separators and "." components do not count.
  for (;;) {
    if (path.ends_with('/')) {
      path.remove_suffix(1);
    } else if (path == "." || path.ends_with("/.")) {
      path.remove_suffix(1);
    } else {
      break;
    }
  }
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string extension(name.substr(dot + 1));
  // ASCII lower-casing: no other character lower-cases into "pdf", "txt",
  // "md" or "docx", so the choice is the same as with Unicode's rules.
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

std::string os_error_text(std::error_code error) {
  return std::system_category().message(error.value()) + " (os error " + std::to_string(error.value()) + ")";
}

std::string os_error_debug_form(std::error_code error) {
  return "Os { code: " + std::to_string(error.value()) + ", kind: " + std::string(error_kind(error.value())) +
         ", message: " + debug_quote(std::system_category().message(error.value())) + " }";
}

std::expected<DocumentText, std::string> read_pdf_document(const PdfEngine& engine, const std::string& path,
                                                           const DocumentLimits& limits, int workers) {
  auto document = open_pdf(engine, path, limits);
  if (!document) return std::unexpected(std::move(document.error()));

  // Every page first: its furniture is told by comparing it with the others.
  const int pages = document->page_count();
  std::vector<PageRead> reads = read_pages(*document, pages, limits.pdf_text_bytes, workers);
  struct PageEntry {
    std::optional<PageLayout> layout;  // a text page
    std::string picture;               // the marker of a page without text
  };
  std::vector<PageEntry> entries;
  std::size_t collected = 0;
  for (int index = 0; index < pages; ++index) {
    PageRead& read = reads[static_cast<std::size_t>(index)];
    if (read.outcome == PageRead::Outcome::kNoPage) break;  // the text so far is the document's text
    if (read.outcome != PageRead::Outcome::kRead) return std::unexpected(engine_error(FPDF_ERR_UNKNOWN));
    PageEntry entry;
    if (!read.layout.lines.empty()) {
      entry.layout = std::move(read.layout);
    } else {
      // A page without text is named, not drawn: its picture is drawn when
      // it is shown or sent (render_pdf_page).
      append_page_image_marker(entry.picture, index + 1);
    }
    collected += read.bytes;
    entries.push_back(std::move(entry));
    if (collected > limits.pdf_text_bytes)
      return std::unexpected("document text is larger than the " + limit_text(limits.pdf_text_bytes) +
                             " limit at page " + std::to_string(index + 1) + " of " + std::to_string(pages));
  }

  std::vector<PageLayout*> layouts;
  for (PageEntry& entry : entries) layouts.push_back(entry.layout ? &*entry.layout : nullptr);
  mark_page_furniture(layouts);
  const BodyText body = body_text(layouts);

  // Paragraphs and headings go through the clean-up together, so that a
  // sentence or a hyphenated word that runs over a page is joined; verbatim
  // blocks keep their line breaks and skip it. `prose` always follows
  // `out.text`: a verbatim block flushes it first.
  DocumentText out;
  std::string prose;
  const auto flush_prose = [&] {
    out.text += clean_up_pdf_text(std::move(prose));
    prose.clear();
  };
  std::optional<TextBlock> previous;  // the last block, when nothing came after it
  for (std::size_t p = 0; p < entries.size(); ++p) {
    const PageEntry& entry = entries[p];
    if (!entry.layout) {
      if (previous) prose += '\n';
      prose += entry.picture;
      previous.reset();
      continue;
    }
    for (const LayoutLine& line : entry.layout->lines)
      if (line.furniture) out.furniture.push_back({static_cast<int>(p) + 1, line_text(line)});
    std::vector<TextBlock> blocks = page_blocks(*entry.layout, body);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      TextBlock& block = blocks[b];
      if (previous) {
        // A paragraph that goes on over the page break stays one.
        const bool goes_on = b == 0 && previous->kind == TextBlock::Kind::kParagraph &&
                             block.kind == TextBlock::Kind::kParagraph && !previous->closes_paragraph &&
                             !block.opens_paragraph;
        prose += goes_on ? "\n" : "\n\n";
      }
      if (block.kind == TextBlock::Kind::kVerbatim) {
        flush_prose();
        out.text += block.text;
      } else {
        prose += block.text;
      }
      previous = std::move(block);
    }
  }
  if (previous) prose += '\n';
  flush_prose();
  return out;
}

std::expected<std::string, std::string> render_pdf_page(const PdfEngine& engine, const std::string& path, int page,
                                                        const DocumentLimits& limits) {
  auto document = open_pdf(engine, path, limits);
  if (!document) return std::unexpected(std::move(document.error()));
  const int pages = document->page_count();
  if (page < 1 || page > pages)
    return std::unexpected("page " + std::to_string(page) + " is not in the document, which has " +
                           std::to_string(pages) + (pages == 1 ? " page" : " pages"));
  const std::optional<PdfPage> loaded = document->page(page - 1);
  if (!loaded) return std::unexpected(engine_error(FPDF_ERR_PAGE));
  return page_png(engine, *loaded);
}

std::expected<int, std::string> pdf_page_count(const PdfEngine& engine, const std::string& path,
                                               const DocumentLimits& limits) {
  auto document = open_pdf(engine, path, limits);
  if (!document) return std::unexpected(std::move(document.error()));
  return document->page_count();
}

std::expected<std::string, std::string> read_pdf_text(const PdfEngine& engine, const std::string& path,
                                                      const DocumentLimits& limits) {
  auto document = read_pdf_document(engine, path, limits);
  if (!document) return std::unexpected(std::move(document.error()));
  return std::move(document->text);
}

std::expected<DocumentText, std::string> read_document(PdfState* pdf, const std::string& path, const std::string& file,
                                                       const DocumentLimits& limits) {
  if (has_nul_character(path) || has_nul_character(file)) return std::unexpected(std::string(kPathHasNul));
  const std::optional<std::string> extension = document_extension(path);
  if (extension == "pdf") {
    if (pdf == nullptr) return std::unexpected(std::string("the PDF engine is not set up"));
    std::lock_guard guard(pdf->lock);
    return read_pdf_document(pdf->engine, file, limits);
  }
  if (extension == "txt" || extension == "md") {
    auto bytes = read_text_file(file, limits.text_file_bytes);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    if (!is_valid_utf8(*bytes)) return std::unexpected(std::string(kNotUtf8));
    return DocumentText{std::move(*bytes), {}};
  }
  if (extension == "docx") return std::unexpected(std::string(kDocxHint));
  return std::unexpected(std::string(kUnsupported));
}

std::expected<std::string, std::string> read_document_text(PdfState* pdf, const std::string& path,
                                                           const std::string& file, const DocumentLimits& limits) {
  auto document = read_document(pdf, path, file, limits);
  if (!document) return std::unexpected(std::move(document.error()));
  return std::move(document->text);
}

}  // namespace vellumbird
