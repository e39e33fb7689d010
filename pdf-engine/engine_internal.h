// Internals of libpdfium.so (module pdf-engine): the objects behind the
// PDFium handles, the live-handle registry that every exported function asks
// first, and the guard that keeps exceptions inside the library.
//
// Ownership: each handle is a heap object created by `make_handle` and
// deleted by `close_handle`, which also drops it from the registry. Documents
// share their Poppler document through `DocumentCore`; pages hold a reference
// to it, and text pages keep a copy of their text and need neither, so the
// Poppler objects live as long as the last handle that needs them, whatever
// order the caller closes them in.
//
// Thread-safety: the registry is guarded by its own mutex. Calls that touch
// Poppler take `DocumentCore::lock` (one render or text extraction at a time
// per document: Poppler shares one cairo output device per document); two
// documents, also two openings of one file (VBPDF_OpenAgain), are read on
// two threads at once, once the process's first page is done (display_page).
// Nothing here is exported.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <poppler.h>

#include "pdf-engine/pdfium_api.h"

namespace vb_pdfium {

// --- owning pointers for GLib objects ----------------------------------------

struct GObjectUnref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct MallocFree {
  void operator()(void* p) const noexcept { std::free(p); }
};

struct GBytesUnref {
  void operator()(GBytes* bytes) const noexcept { g_bytes_unref(bytes); }
};

// --- the objects behind the handles ------------------------------------------

// A file descriptor of the library's own, closed with it.
class OwnFd {
 public:
  explicit OwnFd(int fd = -1) noexcept : fd_(fd) {}
  OwnFd(OwnFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnFd& operator=(OwnFd&& other) noexcept {
    OwnFd old(std::exchange(fd_, std::exchange(other.fd_, -1)));
    return *this;
  }
  ~OwnFd();
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

// One Poppler document and the lock its users take, with what it was read
// from, to open it again (VBPDF_OpenAgain): the file's bytes and the password
// it was opened with, or a descriptor of its file.
struct DocumentCore {
  std::mutex lock;
  GObjectPtr<PopplerDocument> document;
  std::shared_ptr<GBytes> bytes;
  std::optional<std::string> password;
  OwnFd fd;
};

// One character of a page's text as Poppler lays it out: its code point and
// its box in points, origin at the top left of the page as displayed.
struct LaidOutChar {
  PopplerRectangle box;
  char32_t code_point;
  int font = -1;  // index into TextPage::fonts; -1 when Poppler gave none
};

// A font of a page's text as Poppler names it, with the size it is set in.
struct TextFont {
  std::string name;
  double size = 0;
};

// Every handle object starts with its kind's magic number.
struct Document {
  static constexpr std::uint32_t kMagic = 0x56424443;  // "VBDC"
  std::uint32_t magic = kMagic;
  std::shared_ptr<DocumentCore> core;
};

struct Page {
  static constexpr std::uint32_t kMagic = 0x56425047;  // "VBPG"
  std::uint32_t magic = kMagic;
  std::shared_ptr<DocumentCore> core;
  GObjectPtr<PopplerPage> page;
  double width = 0;  // points, as displayed
  double height = 0;
};

struct TextPage {
  static constexpr std::uint32_t kMagic = 0x56425458;  // "VBTX"
  std::uint32_t magic = kMagic;
  double width = 0;
  double height = 0;
  std::vector<LaidOutChar> chars;  // reading order, with Poppler's separators
  std::vector<TextFont> fonts;
  // The whole page in PDFium's form, made on the first call that asks for it
  // by index (VBPDFText_GetChars reads `chars` and needs none of it).
  mutable std::once_flag all_text_made;
  mutable std::u16string all_text;
  // For each unit of all_text, the index in `chars` of its character; -1 for
  // the separators made here (spaces and line breaks between words).
  mutable std::vector<int> all_text_sources;
};

struct Bitmap {
  static constexpr std::uint32_t kMagic = 0x5642424D;  // "VBBM"
  std::uint32_t magic = kMagic;
  int width = 0;
  int height = 0;
  int format = FPDFBitmap_Unknown;
  int stride = 0;
  unsigned char* pixels = nullptr;  // owned_pixels, or the caller's buffer
  std::unique_ptr<unsigned char, MallocFree> owned_pixels;
};

// --- the live-handle registry ------------------------------------------------

// register_handle may throw (no memory); the others never do, and a handle
// the registry cannot answer for counts as not registered.
void register_handle(const void* object);
void unregister_handle(const void* object) noexcept;
bool is_registered(const void* object) noexcept;

// The object behind `handle` when it is a live handle of kind T; nullptr for
// null, closed and foreign handles. The registry is asked before the object
// is touched; the magic number then tells the kinds apart.
template <class T>
T* object_of(const void* handle) noexcept {
  if (handle == nullptr || !is_registered(handle)) return nullptr;
  auto* object = static_cast<T*>(const_cast<void*>(handle));
  return object->magic == T::kMagic ? object : nullptr;
}

template <class T, class Handle>
Handle make_handle(std::unique_ptr<T> object) {
  register_handle(object.get());
  return reinterpret_cast<Handle>(object.release());
}

template <class T>
void close_handle(const void* handle) noexcept {
  T* object = object_of<T>(handle);
  if (object == nullptr) return;
  unregister_handle(object);
  object->magic = 0;
  delete object;
}

// --- the first page drawn or read ----------------------------------------------

// Poppler sets up process-wide state on the first page it draws or reads
// (the colour-management profiles of its graphics state, built without a
// lock), and two documents may be read on two threads at once: the first
// such call of the process runs alone, the later ones as they come.
std::mutex& first_display_lock() noexcept;
std::atomic<bool>& displayed_once() noexcept;

template <class F>
void display_page(F&& body) {
  if (displayed_once().load(std::memory_order_acquire)) {
    std::forward<F>(body)();
    return;
  }
  std::lock_guard guard(first_display_lock());
  std::forward<F>(body)();
  displayed_once().store(true, std::memory_order_release);
}

// --- the exception guard -----------------------------------------------------

// Runs `body` and returns its result, or `fallback` when it throws.
template <class R, class F>
R guarded(R fallback, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    return fallback;
  }
}

template <class F>
void guarded_void(F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
  }
}

// --- text --------------------------------------------------------------------

// Whether a character's box meets the rectangle [x1, x2] x [y1, y2]: an
// overlap of positive length on each axis, or for a box of no extent on an
// axis, its edge inside the rectangle's span.
bool box_meets(const PopplerRectangle& box, const PopplerRectangle& area) noexcept;

// The text of the characters whose boxes meet `area` (or all of them when
// `area` is null), in their order, in PDFium's form: words on one line
// separated by one space (also where characters were left out, or where a
// wide gap lies between them), lines by "\r\n", no separator before the
// first character or after the last.
// With `sources`, also the index in `chars` of each unit's character (-1
// for a separator made here).
std::u16string text_in_area(const std::vector<LaidOutChar>& chars, const PopplerRectangle* area,
                            std::vector<int>* sources = nullptr);

}  // namespace vb_pdfium
