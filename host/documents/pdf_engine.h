// The host's run-time binding of the PDF engine (module host/documents).
//
// The engine is a shared library with PDFium's C interface: our own
// libpdfium.so (pdf-engine/) or a genuine PDFium build dropped in its place.
// The host never links against it: bind_pdf_engine() loads it with dlopen and
// looks up every function the document reader uses (PdfiumFunctions). Small
// owning wrappers (PdfDocument, PdfPage, PdfTextPage, PdfBitmap) then close
// what the engine hands out.
//
// Ownership (who owns what):
//   - PdfEngine owns the library handle (closed when the engine is
//     destroyed) and, once initialize() has run, the engine's process-wide
//     state (FPDF_DestroyLibrary when the engine is destroyed).
//   - Each wrapper owns one engine handle and closes it when destroyed. It
//     keeps a pointer to the engine's function table: the PdfEngine must
//     outlive every wrapper made from it (moving the engine keeps the table
//     in place, see PdfEngine).
//   - PdfDocument owns the PdfFileReader it was loaded through and keeps it
//     until after the document is closed (a genuine PDFium reads lazily).
//     Pages, text pages and bitmaps are independent objects: destroy text
//     pages before their page and pages before their document, as PDFium
//     requires.
//
// Thread-safety: bind_pdf_engine() and load_pdf_engine() may run on any
// thread. An engine and the wrappers made from it are used by one thread at
// a time: PDFium is not thread-safe, so the host keeps the engine behind one
// lock (PdfState) held for a whole document read. Our own engine goes
// further: a document opened again (PdfDocument::open_again) and what is
// made from it may be used on another thread at the same time as the first.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "pdf-engine/engine_extensions.h"
#include "pdf-engine/pdfium_api.h"

namespace vellumbird {

// The engine library's file name, the folder beside the executable that the
// second attempt looks in, and the log line's prefix.
inline constexpr std::string_view kPdfEngineFileName = "libpdfium.so";
inline constexpr std::string_view kPdfEngineFolder = "binaries";
inline constexpr std::string_view kPdfEngineLogPrefix = "尝试加载 Pdfium 路径: ";

// Every PDFium function the host binds; an attempt that misses one fails.
// X(name) for each, in one list, so the table and the look-up agree.
#define VB_PDFIUM_BOUND_FUNCTIONS(X) \
  X(FPDF_InitLibrary)                \
  X(FPDF_DestroyLibrary)             \
  X(FPDF_GetLastError)               \
  X(FPDF_LoadCustomDocument)         \
  X(FPDF_CloseDocument)              \
  X(FPDF_GetPageCount)               \
  X(FPDF_LoadPage)                   \
  X(FPDF_ClosePage)                  \
  X(FPDF_GetPageWidthF)              \
  X(FPDF_GetPageHeightF)             \
  X(FPDFText_LoadPage)               \
  X(FPDFText_ClosePage)              \
  X(FPDFText_GetBoundedText)         \
  X(FPDFText_CountChars)             \
  X(FPDFText_GetUnicode)             \
  X(FPDFText_GetCharBox)             \
  X(FPDFText_GetFontSize)            \
  X(FPDFText_GetFontInfo)            \
  X(FPDFBitmap_CreateEx)             \
  X(FPDFBitmap_FillRect)             \
  X(FPDFBitmap_GetBuffer)            \
  X(FPDFBitmap_GetStride)            \
  X(FPDFBitmap_Destroy)              \
  X(FPDF_RenderPageBitmap)

// Our own engine's calls beyond PDFium's (engine_extensions.h), bound when
// the library has them and null otherwise: a genuine PDFium binds without
// them, and the host then reads a page's characters one at a time, a
// document's pages on one thread, and the whole file up front.
#define VB_PDF_ENGINE_OWN_FUNCTIONS(X) \
  X(VBPDFText_GetChars)                \
  X(VBPDF_OpenAgain)                   \
  X(VBPDF_LoadFdDocument)

// The bound functions, with PDFium's signatures.
struct PdfiumFunctions {
#define VB_PDFIUM_FIELD(name) decltype(&::name) name = nullptr;
  VB_PDFIUM_BOUND_FUNCTIONS(VB_PDFIUM_FIELD)
  VB_PDF_ENGINE_OWN_FUNCTIONS(VB_PDFIUM_FIELD)
#undef VB_PDFIUM_FIELD
};

// The names of the bound functions, in table order.
std::span<const std::string_view> pdf_engine_bound_function_names() noexcept;

// Where the second attempt looks: `executable_dir`/binaries/libpdfium.so as
// an absolute path.
std::filesystem::path pdf_engine_fallback_path(const std::filesystem::path& executable_dir);

// The set-up step's log line: the prefix, then `library_path` in debug form
// (double quotes, backslashes doubled, control characters escaped).
std::string pdf_engine_log_line(const std::filesystem::path& library_path);

// The folder that holds the running executable (from /proc/self/exe), or
// the reason it cannot be told.
std::expected<std::filesystem::path, std::string> running_executable_dir();

// A bound engine library.
class PdfEngine {
 public:
  PdfEngine(PdfEngine&& other) noexcept;
  PdfEngine& operator=(PdfEngine&& other) noexcept;
  PdfEngine(const PdfEngine&) = delete;
  PdfEngine& operator=(const PdfEngine&) = delete;
  ~PdfEngine();

  // The function table. Its address stays the same when the engine moves.
  const PdfiumFunctions& api() const noexcept { return *api_; }
  // The file the system loaded, as it names it (the full path).
  const std::filesystem::path& library_path() const noexcept { return library_path_; }

  // Initialises the engine (FPDF_InitLibrary) once; later calls do nothing.
  void initialize() noexcept;
  bool initialized() const noexcept { return initialized_; }

 private:
  friend std::expected<PdfEngine, std::string> load_pdf_engine(const std::string& file);
  struct LibraryClose {
    void operator()(void* handle) const noexcept;
  };
  PdfEngine(std::unique_ptr<void, LibraryClose> library, std::unique_ptr<PdfiumFunctions> api,
            std::filesystem::path library_path);
  void release() noexcept;

  std::unique_ptr<void, LibraryClose> library_;
  std::unique_ptr<PdfiumFunctions> api_;
  std::filesystem::path library_path_;
  bool initialized_ = false;
};

// One attempt: dlopen(`file`, RTLD_LAZY | RTLD_LOCAL) and every bound function
// looked up. Lazy: binding every call of the libraries the engine brings
// (Poppler, cairo, GIO...) at once was a third of a short read's time; the
// engine binds its own calls at load all the same (it is linked -z now), so
// a library lacking one still fails here. `file` is a bare name (searched along the executable's RUNPATH,
// then the system's library path) or a path. Fails with a text naming the
// failure (dlerror's words) when the library does not load, when a function
// is missing, and for an empty name.
std::expected<PdfEngine, std::string> load_pdf_engine(const std::string& file);

using LogSink = std::function<void(std::string_view line)>;

// The set-up step's binding, in its order: writes the log line for the
// fallback path to `log`, then tries the bare name "libpdfium.so" (the
// executable's own folder is searched first through its RUNPATH $ORIGIN),
// then the fallback path (pdf_engine_fallback_path). A fallback path that is
// not valid UTF-8 is tried as an empty name, which fails. When both attempts
// fail, the error is the second attempt's. The engine is returned bound but
// not initialised: call initialize().
std::expected<PdfEngine, std::string> bind_pdf_engine(const std::filesystem::path& executable_dir, const LogSink& log);

// The kind name of a load failure code of FPDF_GetLastError: 1 "Unknown",
// 2 "FileError", 3 "FormatError", 4 "PasswordError", 5 "SecurityError",
// 6 "PageError"; any other code "Unknown".
std::string_view pdf_error_kind_name(unsigned long code) noexcept;

// --- owning wrappers -----------------------------------------------------------

// A regular file opened for reading, offered to the engine as an
// FPDF_FILEACCESS of the file's length. open() refuses folders
// (is_a_directory) and devices, FIFOs and sockets (invalid_argument), and
// reports the system's error otherwise. Not movable: the engine keeps its
// address.
class PdfFileReader {
 public:
  static std::expected<std::unique_ptr<PdfFileReader>, std::error_code> open(const std::filesystem::path& path);
  PdfFileReader(const PdfFileReader&) = delete;
  PdfFileReader& operator=(const PdfFileReader&) = delete;
  ~PdfFileReader();

  FPDF_FILEACCESS* access() noexcept { return &access_; }
  unsigned long length() const noexcept { return access_.m_FileLen; }
  int fd() const noexcept { return fd_; }

 private:
  PdfFileReader(int fd, unsigned long length);
  static int read_block(void* self, unsigned long position, unsigned char* buffer, unsigned long size);
  int fd_;
  FPDF_FILEACCESS access_;
};

class PdfTextPage;
class PdfBitmap;

// One character of a page's text, in the engine's reading order.
struct PdfTextChar {
  char32_t code = 0;  // a whole character: surrogate pairs are joined
  // False for the spaces and line breaks the engine puts between words,
  // which have no box; the box is then all zero.
  bool has_box = false;
  double left = 0, right = 0, bottom = 0, top = 0;  // points, origin bottom left
  double font_size = 0;                             // 0 when the engine does not know it
  int font = -1;                                    // index into PdfPageChars::fonts; -1 when unknown
};

// A page's characters and the names of the fonts they are set in.
struct PdfPageChars {
  std::vector<PdfTextChar> chars;
  std::vector<std::string> fonts;
};

class PdfPage {
 public:
  PdfPage(PdfPage&& other) noexcept;
  PdfPage& operator=(PdfPage&& other) noexcept;
  ~PdfPage();

  // Width and height in points.
  float width() const noexcept;
  float height() const noexcept;
  // The page's text page, or nothing when the engine cannot make one.
  std::optional<PdfTextPage> text_page() const;
  FPDF_PAGE handle() const noexcept { return handle_; }

 private:
  friend class PdfDocument;
  PdfPage(const PdfiumFunctions* api, FPDF_PAGE handle) noexcept : api_(api), handle_(handle) {}
  const PdfiumFunctions* api_;
  FPDF_PAGE handle_;
};

class PdfTextPage {
 public:
  PdfTextPage(PdfTextPage&& other) noexcept;
  PdfTextPage& operator=(PdfTextPage&& other) noexcept;
  ~PdfTextPage();

  // The text inside the rectangle (points, origin bottom left) as UTF-16:
  // the length is asked first, then that many units are read.
  std::u16string bounded_text(double left, double top, double right, double bottom) const;
  // Every character of the page in reading order, wherever it stands: also
  // glyphs outside the page's box. In one call where the engine has it,
  // else chars_by_index(). The second form fills `out`, keeping its
  // memory: a reader of many pages reuses one.
  PdfPageChars chars() const;
  void chars(PdfPageChars& out) const;
  // The same through PDFium's calls, a few for each character.
  PdfPageChars chars_by_index() const;

 private:
  friend class PdfPage;
  PdfTextPage(const PdfiumFunctions* api, FPDF_TEXTPAGE handle) noexcept : api_(api), handle_(handle) {}
  const PdfiumFunctions* api_;
  FPDF_TEXTPAGE handle_;
};

class PdfDocument {
 public:
  // Loads the document through `reader` without a password: through its
  // file descriptor when the engine reads files lazily (our own engine),
  // else through its callback. On failure, the engine's FPDF_GetLastError
  // code.
  static std::expected<PdfDocument, unsigned long> load(const PdfEngine& engine, std::unique_ptr<PdfFileReader> reader);
  PdfDocument(PdfDocument&& other) noexcept;
  PdfDocument& operator=(PdfDocument&& other) noexcept;
  ~PdfDocument();

  int page_count() const noexcept;
  // Page `index` (from 0), or nothing when the engine cannot load it.
  std::optional<PdfPage> page(int index) const;
  // The same document opened once more, with a lock of its own in the
  // engine, for reading pages on another thread at the same time; nothing
  // when the engine cannot (a genuine PDFium is used by one thread at a
  // time) or fails to.
  std::optional<PdfDocument> open_again() const;

 private:
  PdfDocument(const PdfiumFunctions* api, std::unique_ptr<PdfFileReader> reader, FPDF_DOCUMENT handle) noexcept;
  const PdfiumFunctions* api_;
  std::unique_ptr<PdfFileReader> reader_;  // outlives handle_
  FPDF_DOCUMENT handle_;
};

// A four-channel 8-bit bitmap in PDFium's BGRA byte order.
class PdfBitmap {
 public:
  // A width x height BGRA bitmap, or nothing for a bad size or no memory.
  static std::optional<PdfBitmap> create(const PdfEngine& engine, int width, int height);
  PdfBitmap(PdfBitmap&& other) noexcept;
  PdfBitmap& operator=(PdfBitmap&& other) noexcept;
  ~PdfBitmap();

  int width() const noexcept { return width_; }
  int height() const noexcept { return height_; }
  // Fills the whole bitmap with `argb` (0xAARRGGBB).
  void fill(std::uint32_t argb) const noexcept;
  // Draws `page` over the whole bitmap, unrotated, with the FPDF_* `flags`.
  void render(const PdfPage& page, int flags) const noexcept;
  // The pixels as R, G, B, A bytes, lines top first without padding.
  std::vector<std::uint8_t> to_rgba() const;

 private:
  PdfBitmap(const PdfiumFunctions* api, FPDF_BITMAP handle, int width, int height) noexcept
      : api_(api), handle_(handle), width_(width), height_(height) {}
  const PdfiumFunctions* api_;
  FPDF_BITMAP handle_;
  int width_;
  int height_;
};

}  // namespace vellumbird
