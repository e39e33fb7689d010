// Page pictures on request (module host/documents): the picture of one page
// without text, drawn when the page shows it or sends it to a model, and the
// few last drawn kept in a small cache, so that scrolling back and forth or
// sending a page just shown does not draw it again.
//
// A picture is kept under its file's real path, size and modification time,
// so a file changed or replaced since is drawn afresh. Thread-safe: the cache
// has a lock of its own, looked up without the engine's lock; drawing holds
// `PdfState`'s lock like any PDF read, so it waits for a document read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "host/documents/document_reader.h"
#include "host/documents/pdf_state.h"

namespace vellumbird {

// A page of one version of a file.
struct PagePictureKey {
  std::string file;  // real path
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  int page = 0;
  bool operator==(const PagePictureKey&) const = default;
};

class PagePictureCache {
 public:
  // At most `max_pictures` pictures and `max_bytes` bytes of them: a picture
  // larger than `max_bytes` is not kept at all.
  explicit PagePictureCache(std::size_t max_pictures = 8, std::size_t max_bytes = std::size_t{8} << 20);

  // The picture kept under `key`, now the most recently used; null if none.
  std::shared_ptr<const std::string> find(const PagePictureKey& key);
  // Keeps `picture` under `key`, dropping the least recently used ones until
  // both bounds hold.
  void keep(PagePictureKey key, std::shared_ptr<const std::string> picture);

  std::size_t pictures() const;
  std::size_t bytes() const;

 private:
  struct Entry {
    PagePictureKey key;
    std::shared_ptr<const std::string> picture;
  };
  const std::size_t max_pictures_;
  const std::size_t max_bytes_;
  mutable std::mutex lock_;
  std::list<Entry> entries_;  // most recently used first
  std::size_t bytes_ = 0;
};

// The picture of page `page` (from 1) of the PDF document `path` as a PNG
// data URL ("data:image/png;base64,..."): from `cache`, or drawn
// (render_pdf_page) and kept there. `path` names the document (its extension
// must be "pdf"); `file` is what is opened, `path` itself or the real path a
// scope check resolved it to. Refuses another extension ("page pictures come
// from PDF files only"), a page outside the document, and the reader's
// refusals of the file; a NUL in a path as the reader does.
std::expected<std::string, std::string> document_page_picture(PdfState* pdf, PagePictureCache& cache,
                                                              const std::string& path, const std::string& file,
                                                              int page, const DocumentLimits& limits = {});

// What tells one version of a PDF document from another document: its pages
// and its size in bytes. The same refusals as document_page_picture.
struct DocumentShape {
  int pages = 0;
  std::uint64_t bytes = 0;
};
std::expected<DocumentShape, std::string> document_shape(PdfState* pdf, const std::string& path,
                                                         const std::string& file, const DocumentLimits& limits = {});

}  // namespace vellumbird
