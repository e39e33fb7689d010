/*
 * Turns one page of a PDF into a PNG data URL, and tells a PDF's page count and size. A request
 * passes the path checks, then a stat call gives the file's key, and the cache is asked with it. A
 * miss draws the page under the engine's lock, and the encoded result goes into the cache. The
 * cache is a list in order of use with a running byte count, both guarded by its own mutex.
 */
#include "host/documents/page_pictures.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "host/common/path_text.h"
#include "host/documents/page_image.h"

namespace vellumbird {
namespace {

constexpr std::string_view kPngDataUrl = "data:image/png;base64,";

// The key of `file`'s current version, or the reader's failure text for a
// file that cannot be opened.
std::expected<PagePictureKey, std::string> key_of(const std::string& file, int page) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0)
    return std::unexpected("IoError(" + os_error_debug_form(std::error_code(errno, std::generic_category())) + ")");
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005, so two writes within
  // a second differ where the file system records finer times.
  return PagePictureKey{file, static_cast<std::uint64_t>(info.st_size),
                        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, page};
}

std::expected<void, std::string> check_pdf(PdfState* pdf, const std::string& path, const std::string& file) {
  // Comes first because stat takes a C string, which would end at the NUL and name another file.
  if (has_nul_character(path) || has_nul_character(file)) return std::unexpected(std::string(kPathHasNul));
  if (document_extension(path) != "pdf") return std::unexpected(std::string("page pictures come from PDF files only"));
  if (pdf == nullptr) return std::unexpected(std::string("the PDF engine is not set up"));
  return {};
}

}  // namespace

PagePictureCache::PagePictureCache(std::size_t max_pictures, std::size_t max_bytes)
    : max_pictures_(max_pictures), max_bytes_(max_bytes) {}

std::shared_ptr<const std::string> PagePictureCache::find(const PagePictureKey& key) {
  std::lock_guard guard(lock_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->key == key) {
      // Relinks the entry at the front without copying it, so front() is the entry just found.
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front().picture;
    }
  }
  return nullptr;
}

void PagePictureCache::keep(PagePictureKey key, std::shared_ptr<const std::string> picture) {
  if (!picture || picture->size() > max_bytes_ || max_pictures_ == 0) return;
  std::lock_guard guard(lock_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->key == key) {
      // The replaced picture's bytes come off first, or the key would be counted twice.
      bytes_ -= it->picture->size();
      entries_.erase(it);
      break;
    }
  }
  bytes_ += picture->size();
  entries_.push_front({std::move(key), std::move(picture)});
  // The new picture alone fits both bounds, so the loop stops at the latest when it is the one
  // entry left, and back() is not reached on an empty list.
  while (entries_.size() > max_pictures_ || bytes_ > max_bytes_) {
    bytes_ -= entries_.back().picture->size();
    entries_.pop_back();
  }
}

std::size_t PagePictureCache::pictures() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

std::size_t PagePictureCache::bytes() const {
  std::lock_guard guard(lock_);
  return bytes_;
}

std::expected<std::string, std::string> document_page_picture(PdfState* pdf, PagePictureCache& cache,
                                                              const std::string& path, const std::string& file,
                                                              int page, const DocumentLimits& limits) {
  if (auto checked = check_pdf(pdf, path, file); !checked) return std::unexpected(std::move(checked.error()));
  // Taken before drawing: if the file changes in between, the picture lands under the old key,
  // which a request that sees the new size or time does not find.
  auto key = key_of(file, page);
  if (!key) return std::unexpected(std::move(key.error()));
  if (auto kept = cache.find(*key)) return *kept;

  std::string png;
  {
    // Held for the drawing alone, so other PDF work does not wait for the base64 encoding or the
    // cache.
    std::lock_guard guard(pdf->lock);
    auto drawn = render_pdf_page(pdf->engine, file, page, limits);
    if (!drawn) return std::unexpected(std::move(drawn.error()));
    png = std::move(*drawn);
  }
  std::string url(kPngDataUrl);
  append_base64(url, png);
  auto picture = std::make_shared<const std::string>(std::move(url));
  cache.keep(std::move(*key), picture);
  return *picture;
}

std::expected<DocumentShape, std::string> document_shape(PdfState* pdf, const std::string& path,
                                                         const std::string& file, const DocumentLimits& limits) {
  if (auto checked = check_pdf(pdf, path, file); !checked) return std::unexpected(std::move(checked.error()));
  // Page 0 only fills the field: this key is not looked up, it just carries the file's size.
  auto key = key_of(file, 0);
  if (!key) return std::unexpected(std::move(key.error()));
  std::lock_guard guard(pdf->lock);
  auto pages = pdf_page_count(pdf->engine, file, limits);
  if (!pages) return std::unexpected(std::move(pages.error()));
  return DocumentShape{*pages, key->size};
}

}  // namespace vellumbird
