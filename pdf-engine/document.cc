// Library state, documents and pages of libpdfium.so (module pdf-engine).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gio/gio.h>

#include "pdf-engine/engine_extensions.h"
#include "pdf-engine/engine_internal.h"
#include "pdf-engine/load_error.h"

namespace vb_pdfium {
namespace {

std::atomic<bool> g_initialised{false};
thread_local unsigned long t_last_error = FPDF_ERR_SUCCESS;

// Poppler sets up its process-wide parameters on the first load without a
// lock of its own: loads run one at a time.
std::mutex& load_lock() {
  static std::mutex lock;
  return lock;
}

struct Registry {
  std::mutex lock;
  std::unordered_set<const void*> live;
  // How many handles have been closed: a handle found live is still live
  // while this has not moved. Written under `lock`.
  std::atomic<std::uint64_t> closed{0};
};

// The handle this thread last found live, and `closed` then. A page's text
// is read a character at a time, several calls each on one handle: asking
// the registry under its lock every time was a sixth of the reading.
struct LastFound {
  const void* object = nullptr;
  std::uint64_t closed = 0;
};
thread_local LastFound last_found;
Registry& registry() {
  static Registry instance;
  return instance;
}

struct GErrorFree {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};

// Reads the whole file through the caller's reader, in blocks.
GBytes* read_whole_file(const FPDF_FILEACCESS& access, LoadFailure& failure) {
  constexpr unsigned long kBlock = 1UL << 20;
  const unsigned long length = access.m_FileLen;
  auto* data = static_cast<unsigned char*>(g_try_malloc(length == 0 ? 1 : length));
  if (data == nullptr) {
    failure = LoadFailure::kOutOfMemory;
    return nullptr;
  }
  for (unsigned long position = 0; position < length;) {
    const unsigned long size = std::min(kBlock, length - position);
    if (access.m_GetBlock(access.m_Param, position, data + position, size) == 0) {
      g_free(data);
      failure = LoadFailure::kReadFailed;
      return nullptr;
    }
    position += size;
  }
  return g_bytes_new_take(data, length);
}

// A Poppler document over `bytes`; null with `error` set when Poppler
// refuses it.
PopplerDocument* open_poppler_document(GBytes* bytes, const char* password, GError** error) {
  std::lock_guard guard(load_lock());
  if (password == nullptr || g_bytes_get_size(bytes) == 0)
    return poppler_document_new_from_bytes(bytes, password, error);
  // Poppler 22.12's loader from bytes crashes on a wrong password (its
  // second try, with the password as UTF-8, reads a null stream); the
  // stream loader retries safely.
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  return poppler_document_new_from_stream(stream.get(), static_cast<goffset>(g_bytes_get_size(bytes)), password,
                                          nullptr, error);
}

// A handle over the document a Poppler loader gave, or null with the
// loader's error as the last error. `keep(core)` stores in the new core
// what opens the document again.
template <class Keep>
FPDF_DOCUMENT document_handle(PopplerDocument* raw_document, GError* raw_error, Keep&& keep) {
  std::unique_ptr<GError, GErrorFree> error(raw_error);
  if (raw_document == nullptr) {
    t_last_error = pdfium_error_code(LoadFailure::kPoppler, error.get());
    return nullptr;
  }
  auto core = std::make_shared<DocumentCore>();
  core->document.reset(raw_document);
  keep(*core);
  auto document = std::make_unique<Document>();
  document->core = std::move(core);
  FPDF_DOCUMENT handle = make_handle<Document, FPDF_DOCUMENT>(std::move(document));
  t_last_error = FPDF_ERR_SUCCESS;
  return handle;
}

// A document handle over a Poppler document opened from `bytes`.
FPDF_DOCUMENT open_document(std::shared_ptr<GBytes> bytes, std::optional<std::string> password) {
  GError* error = nullptr;
  PopplerDocument* document = open_poppler_document(bytes.get(), password ? password->c_str() : nullptr, &error);
  return document_handle(document, error, [&](DocumentCore& core) {
    core.bytes = std::move(bytes);
    core.password = std::move(password);
  });
}

// A document handle over a Poppler document that reads the regular file
// open on `fd` (Poppler reads it with pread, as pages need it). The core
// keeps a descriptor of its own, to open the file again.
FPDF_DOCUMENT open_fd_document(int fd) {
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    t_last_error = pdfium_error_code(LoadFailure::kReadFailed, nullptr);
    return nullptr;
  }
  OwnFd kept(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  // Poppler closes the descriptor it is given, also when it refuses the file.
  const int poppler_fd = kept.get() < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (poppler_fd < 0) {
    t_last_error = pdfium_error_code(LoadFailure::kReadFailed, nullptr);
    return nullptr;
  }
  GError* error = nullptr;
  PopplerDocument* document = nullptr;
  {
    std::lock_guard guard(load_lock());
    document = poppler_document_new_from_fd(poppler_fd, nullptr, &error);
  }
  return document_handle(document, error, [&](DocumentCore& core) { core.fd = std::move(kept); });
}

FPDF_DOCUMENT load_document(FPDF_FILEACCESS* access, FPDF_BYTESTRING password) {
  auto fail = [](LoadFailure failure) -> FPDF_DOCUMENT {
    t_last_error = pdfium_error_code(failure, nullptr);
    return nullptr;
  };
  if (!g_initialised.load()) return fail(LoadFailure::kNotInitialised);
  if (access == nullptr || access->m_GetBlock == nullptr) return fail(LoadFailure::kNoReader);

  LoadFailure read_failure = LoadFailure::kReadFailed;
  std::shared_ptr<GBytes> bytes(read_whole_file(*access, read_failure), GBytesUnref{});
  if (!bytes) return fail(read_failure);
  return open_document(std::move(bytes), password != nullptr ? std::optional<std::string>(password) : std::nullopt);
}

FPDF_DOCUMENT open_again(FPDF_DOCUMENT handle) {
  if (!g_initialised.load()) {
    t_last_error = pdfium_error_code(LoadFailure::kNotInitialised, nullptr);
    return nullptr;
  }
  const Document* document = object_of<Document>(handle);
  if (document == nullptr) {
    t_last_error = FPDF_ERR_UNKNOWN;
    return nullptr;
  }
  const DocumentCore& core = *document->core;
  return core.bytes ? open_document(core.bytes, core.password) : open_fd_document(core.fd.get());
}

FPDF_PAGE load_page(FPDF_DOCUMENT handle, int index) {
  Document* document = object_of<Document>(handle);
  if (document == nullptr || index < 0) return nullptr;
  std::lock_guard guard(document->core->lock);
  PopplerDocument* poppler = document->core->document.get();
  if (index >= poppler_document_get_n_pages(poppler)) return nullptr;
  GObjectPtr<PopplerPage> poppler_page(poppler_document_get_page(poppler, index));
  if (!poppler_page) return nullptr;
  auto page = std::make_unique<Page>();
  poppler_page_get_size(poppler_page.get(), &page->width, &page->height);
  page->core = document->core;
  page->page = std::move(poppler_page);
  return make_handle<Page, FPDF_PAGE>(std::move(page));
}

}  // namespace

OwnFd::~OwnFd() {
  if (fd_ >= 0) ::close(fd_);
}

void register_handle(const void* object) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  r.live.insert(object);
}

void unregister_handle(const void* object) noexcept {
  try {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (r.live.erase(object) != 0) r.closed.fetch_add(1, std::memory_order_release);
  } catch (...) {
  }
}

bool is_registered(const void* object) noexcept {
  try {
    Registry& r = registry();
    if (object == last_found.object && r.closed.load(std::memory_order_acquire) == last_found.closed) return true;
    std::lock_guard guard(r.lock);
    const bool live = r.live.contains(object);
    if (live) last_found = {object, r.closed.load(std::memory_order_relaxed)};
    return live;
  } catch (...) {
    return false;
  }
}

std::mutex& first_display_lock() noexcept {
  static std::mutex lock;
  return lock;
}

std::atomic<bool>& displayed_once() noexcept {
  static std::atomic<bool> displayed{false};
  return displayed;
}

}  // namespace vb_pdfium

using namespace vb_pdfium;

extern "C" {

void FPDF_InitLibrary(void) { g_initialised.store(true); }

void FPDF_DestroyLibrary(void) { g_initialised.store(false); }

unsigned long FPDF_GetLastError(void) { return t_last_error; }

FPDF_DOCUMENT FPDF_LoadCustomDocument(FPDF_FILEACCESS* pFileAccess, FPDF_BYTESTRING password) {
  return guarded<FPDF_DOCUMENT>(nullptr, [&]() -> FPDF_DOCUMENT {
    try {
      return load_document(pFileAccess, password);
    } catch (const std::bad_alloc&) {
      t_last_error = pdfium_error_code(LoadFailure::kOutOfMemory, nullptr);
      return nullptr;
    }
  });
}

FPDF_DOCUMENT VBPDF_LoadFdDocument(int fd) {
  return guarded<FPDF_DOCUMENT>(nullptr, [&]() -> FPDF_DOCUMENT {
    if (!g_initialised.load()) {
      t_last_error = pdfium_error_code(LoadFailure::kNotInitialised, nullptr);
      return nullptr;
    }
    try {
      return open_fd_document(fd);
    } catch (const std::bad_alloc&) {
      t_last_error = pdfium_error_code(LoadFailure::kOutOfMemory, nullptr);
      return nullptr;
    }
  });
}

FPDF_DOCUMENT VBPDF_OpenAgain(FPDF_DOCUMENT document) {
  return guarded<FPDF_DOCUMENT>(nullptr, [&]() -> FPDF_DOCUMENT {
    try {
      return open_again(document);
    } catch (const std::bad_alloc&) {
      t_last_error = pdfium_error_code(LoadFailure::kOutOfMemory, nullptr);
      return nullptr;
    }
  });
}

int FPDF_GetPageCount(FPDF_DOCUMENT document) {
  return guarded(0, [&] {
    Document* d = object_of<Document>(document);
    if (d == nullptr) return 0;
    std::lock_guard guard(d->core->lock);
    return poppler_document_get_n_pages(d->core->document.get());
  });
}

void FPDF_CloseDocument(FPDF_DOCUMENT document) { close_handle<Document>(document); }

FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index) {
  return guarded<FPDF_PAGE>(nullptr, [&] { return load_page(document, page_index); });
}

void FPDF_ClosePage(FPDF_PAGE page) { close_handle<Page>(page); }

double FPDF_GetPageWidth(FPDF_PAGE page) {
  const Page* p = object_of<Page>(page);
  return p == nullptr ? 0.0 : p->width;
}

double FPDF_GetPageHeight(FPDF_PAGE page) {
  const Page* p = object_of<Page>(page);
  return p == nullptr ? 0.0 : p->height;
}

float FPDF_GetPageWidthF(FPDF_PAGE page) { return static_cast<float>(FPDF_GetPageWidth(page)); }

float FPDF_GetPageHeightF(FPDF_PAGE page) { return static_cast<float>(FPDF_GetPageHeight(page)); }

}  // extern "C"
