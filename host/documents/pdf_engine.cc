/*
 * Loads the PDFium library at run time and wraps its C handles in movable owners that close them.
 * load_pdf_engine fills a table of function pointers, and the other types call PDFium through it:
 * a document gives pages, a page gives its text page, and a bitmap takes a page's rendering and
 * hands out its pixels. Documents, pages, text pages and bitmaps hold a plain pointer to the
 * table, so the engine must outlive them, and initialize() has to run before they are used.
 * Nothing here takes a lock; callers keep PDFium calls from overlapping.
 */
#include "host/documents/pdf_engine.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include <glib.h>

#include "host/common/debug_quote.h"

namespace vellumbird {
namespace {

// The names come from the same macro list that load_pdf_engine binds, so the two cannot drift
// apart.
constexpr std::array kBoundFunctionNames = {
#define VB_PDFIUM_NAME(name) std::string_view{#name},
    VB_PDFIUM_BOUND_FUNCTIONS(VB_PDFIUM_NAME)
#undef VB_PDFIUM_NAME
};

// dlerror gives the last failure's text and clears it, or null when there is none, hence the
// fallback. The text is copied because a later dl call may overwrite it.
std::string last_dl_error(std::string_view fallback) {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : std::string(fallback);
}

// The path of the object that `handle` stands for, as the system loaded it.
std::filesystem::path loaded_path(void* handle, const std::string& requested) {
  // A bare file name is found by the loader's search, so the name asked for does not tell where
  // the library lies. The loader's link map does; without a usable entry the requested name is
  // returned.
  struct link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
      map->l_name[0] != '\0') {
    return map->l_name;
  }
  return requested;
}

}  // namespace

std::span<const std::string_view> pdf_engine_bound_function_names() noexcept { return kBoundFunctionNames; }

std::filesystem::path pdf_engine_fallback_path(const std::filesystem::path& executable_dir) {
  std::error_code ec;
  const std::filesystem::path folder = executable_dir / kPdfEngineFolder;
  // Made absolute so that the path does not hang on the current directory. If that fails, the path
  // as given is still usable; whether the file exists is not checked here.
  std::filesystem::path full = std::filesystem::absolute(folder, ec);
  if (ec) full = folder;
  return full / kPdfEngineFileName;
}

std::string pdf_engine_log_line(const std::filesystem::path& library_path) {
  return std::string(kPdfEngineLogPrefix) + debug_quote(library_path.native());
}

std::expected<std::filesystem::path, std::string> running_executable_dir() {
  std::error_code ec;
  // Linux's link to the program itself, independent of how it was started: /opt/app/tool gives
  // /opt/app. For a deleted program the kernel adds a note after the file name, which parent_path
  // drops along with the name.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected("cannot find the running executable: " + ec.message());
  return self.parent_path();
}

// --- PdfEngine -------------------------------------------------------------------

void PdfEngine::LibraryClose::operator()(void* handle) const noexcept {
  if (handle != nullptr) dlclose(handle);
}

PdfEngine::PdfEngine(std::unique_ptr<void, LibraryClose> library, std::unique_ptr<PdfiumFunctions> api,
                     std::filesystem::path library_path)
    : library_(std::move(library)), api_(std::move(api)), library_path_(std::move(library_path)) {}

// The source ends up without a table and not initialized, so its destructor neither shuts PDFium
// down nor closes the library a second time.
PdfEngine::PdfEngine(PdfEngine&& other) noexcept
    : library_(std::move(other.library_)),
      api_(std::move(other.api_)),
      library_path_(std::move(other.library_path_)),
      initialized_(std::exchange(other.initialized_, false)) {}

PdfEngine& PdfEngine::operator=(PdfEngine&& other) noexcept {
  if (this != &other) {
    // Shuts this engine down while its own table and library are still here; overwriting the
    // members first would close the library without FPDF_DestroyLibrary having run.
    release();
    library_ = std::move(other.library_);
    api_ = std::move(other.api_);
    library_path_ = std::move(other.library_path_);
    initialized_ = std::exchange(other.initialized_, false);
  }
  return *this;
}

PdfEngine::~PdfEngine() { release(); }

void PdfEngine::release() noexcept {
  // The order matters: FPDF_DestroyLibrary is code inside the library, so it runs before the
  // library is closed, and the table of pointers into it goes in between. Everything is left
  // empty, so a second call does nothing.
  if (initialized_ && api_) api_->FPDF_DestroyLibrary();
  initialized_ = false;
  api_.reset();
  library_.reset();
}

void PdfEngine::initialize() noexcept {
  // A repeated call, or one on an engine that has been moved from, does nothing, which keeps
  // FPDF_InitLibrary and FPDF_DestroyLibrary paired.
  if (initialized_ || !api_) return;
  api_->FPDF_InitLibrary();
  initialized_ = true;
}

std::expected<PdfEngine, std::string> load_pdf_engine(const std::string& file) {
  // dlopen reads an empty name as the program itself.
  if (file.empty()) return std::unexpected(std::string("cannot load the PDF engine: empty file name"));
  // Drops the text of an earlier failure, so that what is reported below belongs to this dlopen.
  dlerror();
  // RTLD_LOCAL keeps the library's symbols from serving libraries loaded later; RTLD_LAZY puts off
  // resolving its own function references until they are called. From here on, each early return
  // closes the library through the unique_ptr.
  std::unique_ptr<void, PdfEngine::LibraryClose> library(dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL));
  if (!library) return std::unexpected(last_dl_error(file + ": cannot be loaded"));

  auto api = std::make_unique<PdfiumFunctions>();
  void* symbol = nullptr;
// The table's field has the same name as the symbol, and decltype takes the function's type from
// that field. The error text is cleared before each lookup so that it speaks of this symbol.
#define VB_PDFIUM_LOOK_UP(name)                                                                      \
  dlerror();                                                                                         \
  symbol = dlsym(library.get(), #name);                                                              \
  if (symbol == nullptr) return std::unexpected(last_dl_error(file + ": undefined symbol: " #name)); \
  api->name = reinterpret_cast<decltype(api->name)>(symbol);
  // One missing name ends the whole load. The engine's own functions bound after these may be
  // missing: their fields are then null, and callers such as PdfDocument::load and
  // PdfTextPage::chars test them before the call.
  VB_PDFIUM_BOUND_FUNCTIONS(VB_PDFIUM_LOOK_UP)
#undef VB_PDFIUM_LOOK_UP
#define VB_OWN_LOOK_UP(name) api->name = reinterpret_cast<decltype(api->name)>(dlsym(library.get(), #name));
  VB_PDF_ENGINE_OWN_FUNCTIONS(VB_OWN_LOOK_UP)
#undef VB_OWN_LOOK_UP
  dlerror();  // a missing call of our own is no failure

  // Read while `library` still owns the handle, which moves into the engine next.
  std::filesystem::path path = loaded_path(library.get(), file);
  return PdfEngine(std::move(library), std::move(api), std::move(path));
}

// Tries the bare file name first, which leaves the place to the loader's search, then the file in
// the folder beside the executable. The log line names that second path before either attempt, so
// it does not tell which one was loaded. If both fail, the caller gets the second failure.
std::expected<PdfEngine, std::string> bind_pdf_engine(const std::filesystem::path& executable_dir, const LogSink& log) {
  const std::filesystem::path fallback = pdf_engine_fallback_path(executable_dir);
  if (log) log(pdf_engine_log_line(fallback));
  if (auto first = load_pdf_engine(std::string(kPdfEngineFileName))) return first;
  const std::string& name = fallback.native();
  // A path that is not valid UTF-8 is turned into an empty name, which load_pdf_engine refuses
  // with its own message.
  const bool unicode = g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr);
  return load_pdf_engine(unicode ? name : std::string());
}

std::string_view pdf_error_kind_name(unsigned long code) noexcept {
  // Codes without a case here, FPDF_ERR_SUCCESS and FPDF_ERR_UNKNOWN among them, come out as
  // "Unknown".
  switch (code) {
    case FPDF_ERR_FILE:
      return "FileError";
    case FPDF_ERR_FORMAT:
      return "FormatError";
    case FPDF_ERR_PASSWORD:
      return "PasswordError";
    case FPDF_ERR_SECURITY:
      return "SecurityError";
    case FPDF_ERR_PAGE:
      return "PageError";
    default:
      return "Unknown";
  }
}

// --- PdfFileReader ---------------------------------------------------------------

std::expected<std::unique_ptr<PdfFileReader>, std::error_code> PdfFileReader::open(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  // Asks the open descriptor and not the path, so the file examined is the one that will be read
  // even if the path is replaced meanwhile.
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    // Saved first, because close may change errno.
    const int error = errno;
    ::close(fd);
    return std::unexpected(std::error_code(error, std::generic_category()));
  }
  if (!S_ISREG(info.st_mode)) {  // folders, devices, FIFOs, sockets
    ::close(fd);
    return std::unexpected(
        std::make_error_code(S_ISDIR(info.st_mode) ? std::errc::is_a_directory : std::errc::invalid_argument));
  }
  // The length is fixed at this moment: bytes appended later are not seen. A negative size becomes
  // 0, as it would turn into a huge unsigned number.
  return std::unique_ptr<PdfFileReader>(
      new PdfFileReader(fd, static_cast<unsigned long>(std::max<off_t>(info.st_size, 0))));
}

// access_ is what PDFium reads a custom document through: the length, the callback and the `this`
// it is called with. It holds this object's address, so the reader must not move, and open() hands
// it out behind a unique_ptr.
PdfFileReader::PdfFileReader(int fd, unsigned long length)
    : fd_(fd), access_{length, &PdfFileReader::read_block, this} {}

PdfFileReader::~PdfFileReader() { ::close(fd_); }

int PdfFileReader::read_block(void* self, unsigned long position, unsigned char* buffer, unsigned long size) {
  const auto* reader = static_cast<const PdfFileReader*>(self);
  // Compares with what is left after `position`, since position + size could wrap around. With a
  // length of 100, position 90 and size 20, 20 is more than the 10 left and the read is refused.
  if (position > reader->access_.m_FileLen || size > reader->access_.m_FileLen - position) return 0;
  while (size > 0) {
    // Reads at a given offset without moving the descriptor's own. It may return fewer bytes than
    // asked, so the loop goes on until the block is full.
    const ssize_t n = pread(reader->fd_, buffer, size, static_cast<off_t>(position));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file has become shorter since it was opened. The callback has no partial
    // result: the block is filled and 1 returned, or 0.
    if (n <= 0) return 0;
    buffer += n;
    position += static_cast<unsigned long>(n);
    size -= static_cast<unsigned long>(n);
  }
  return 1;
}

// --- PdfDocument -----------------------------------------------------------------

std::expected<PdfDocument, unsigned long> PdfDocument::load(const PdfEngine& engine,
                                                            std::unique_ptr<PdfFileReader> reader) {
  const PdfiumFunctions& api = engine.api();
  // An engine with the extra call takes the descriptor itself; otherwise PDFium comes back through
  // read_block whenever it needs bytes, so the reader has to live as long as the document. No
  // password is passed, so a file that needs one fails to load.
  FPDF_DOCUMENT handle = api.VBPDF_LoadFdDocument != nullptr ? api.VBPDF_LoadFdDocument(reader->fd())
                                                             : api.FPDF_LoadCustomDocument(reader->access(), nullptr);
  // Fetched at once, as PDFium keeps just the last error. pdf_error_kind_name turns this code into
  // a name.
  if (handle == nullptr) return std::unexpected(api.FPDF_GetLastError());
  return PdfDocument(&api, std::move(reader), handle);
}

PdfDocument::PdfDocument(const PdfiumFunctions* api, std::unique_ptr<PdfFileReader> reader,
                         FPDF_DOCUMENT handle) noexcept
    : api_(api), reader_(std::move(reader)), handle_(handle) {}

// The source's handle becomes null, which its destructor takes to mean that there is nothing to
// close. Pages and bitmaps below move the same way.
PdfDocument::PdfDocument(PdfDocument&& other) noexcept
    : api_(other.api_), reader_(std::move(other.reader_)), handle_(std::exchange(other.handle_, nullptr)) {}

PdfDocument& PdfDocument::operator=(PdfDocument&& other) noexcept {
  if (this != &other) {
    // The old document is closed while its reader still exists; assigning reader_ first would
    // destroy the file access under an open document.
    if (handle_ != nullptr) api_->FPDF_CloseDocument(handle_);
    api_ = other.api_;
    handle_ = std::exchange(other.handle_, nullptr);
    reader_ = std::move(other.reader_);
  }
  return *this;
}

PdfDocument::~PdfDocument() {
  if (handle_ != nullptr) api_->FPDF_CloseDocument(handle_);
  // reader_ goes after the document is closed.
}

int PdfDocument::page_count() const noexcept { return api_->FPDF_GetPageCount(handle_); }

// `index` counts from 0, unlike the page numbers readers see. An index outside the document gives
// nullopt. The page does not keep the document open, so it must be destroyed first.
std::optional<PdfPage> PdfDocument::page(int index) const {
  FPDF_PAGE page = api_->FPDF_LoadPage(handle_, index);
  if (page == nullptr) return std::nullopt;
  return PdfPage(api_, page);
}

// Nullopt both when the engine lacks this call and when the call fails, so callers need another
// way to go on. The result is a document with a handle of its own, closed separately from this
// one.
std::optional<PdfDocument> PdfDocument::open_again() const {
  if (api_->VBPDF_OpenAgain == nullptr) return std::nullopt;
  FPDF_DOCUMENT again = api_->VBPDF_OpenAgain(handle_);
  if (again == nullptr) return std::nullopt;
  // The engine keeps the file's bytes itself: no reader is needed.
  return PdfDocument(api_, nullptr, again);
}

// --- PdfPage ---------------------------------------------------------------------

PdfPage::PdfPage(PdfPage&& other) noexcept : api_(other.api_), handle_(std::exchange(other.handle_, nullptr)) {}

PdfPage& PdfPage::operator=(PdfPage&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) api_->FPDF_ClosePage(handle_);
    api_ = other.api_;
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

PdfPage::~PdfPage() {
  if (handle_ != nullptr) api_->FPDF_ClosePage(handle_);
}

float PdfPage::width() const noexcept { return api_->FPDF_GetPageWidthF(handle_); }

float PdfPage::height() const noexcept { return api_->FPDF_GetPageHeightF(handle_); }

// The text page does not keep its page alive, so it has to be destroyed before the page is.
std::optional<PdfTextPage> PdfPage::text_page() const {
  FPDF_TEXTPAGE text = api_->FPDFText_LoadPage(handle_);
  if (text == nullptr) return std::nullopt;
  return PdfTextPage(api_, text);
}

// --- PdfTextPage -----------------------------------------------------------------

PdfTextPage::PdfTextPage(PdfTextPage&& other) noexcept
    : api_(other.api_), handle_(std::exchange(other.handle_, nullptr)) {}

PdfTextPage& PdfTextPage::operator=(PdfTextPage&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) api_->FPDFText_ClosePage(handle_);
    api_ = other.api_;
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

PdfTextPage::~PdfTextPage() {
  if (handle_ != nullptr) api_->FPDFText_ClosePage(handle_);
}

std::u16string PdfTextPage::bounded_text(double left, double top, double right, double bottom) const {
  // Without a buffer, the call only tells how many UTF-16 units the text has.
  const int count = api_->FPDFText_GetBoundedText(handle_, left, top, right, bottom, nullptr, 0);
  if (count <= 0) return {};
  // One unit more than counted, for the NUL. For 5 units of text the engine is offered 6; if it
  // reports 6 written, the clamp below makes that 5 and so drops the NUL.
  std::vector<unsigned short> units(static_cast<std::size_t>(count) + 1, 0);
  const int written = api_->FPDFText_GetBoundedText(handle_, left, top, right, bottom, units.data(), count + 1);
  // The count written includes the terminating NUL when there was room.
  const std::size_t n = static_cast<std::size_t>(std::clamp(written, 0, count));
  return std::u16string(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(n));
}

PdfPageChars PdfTextPage::chars() const {
  PdfPageChars out;
  chars(out);
  return out;
}

// Clearing keeps the vectors' memory, so a caller that passes the same object for page after page
// saves allocations. An engine without the bulk call goes through chars_by_index, which replaces
// the whole object.
void PdfTextPage::chars(PdfPageChars& out) const {
  out.chars.clear();
  out.fonts.clear();
  if (api_->VBPDFText_GetChars == nullptr) {
    out = chars_by_index();
    return;
  }
  // The engine's entries land in a buffer each thread keeps from page to
  // page: a page's worth is a few hundred KB, which the allocator would
  // otherwise hand back to the system and fault in again for every page.
  // A buffer grown by an unusual page is let go.
  constexpr std::size_t kKeptEntries = std::size_t{1} << 14;
  thread_local std::vector<VBPDF_TEXTCHAR> entries;
  struct LetGo {
    std::vector<VBPDF_TEXTCHAR>& entries;
    // Runs on every way out, the early return included. Swapping with an empty vector gives the
    // memory back, where clear() would keep it; up to 16384 entries stay.
    ~LetGo() {
      if (entries.capacity() > kKeptEntries) std::vector<VBPDF_TEXTCHAR>().swap(entries);
    }
  } let_go{entries};
  const int count = api_->VBPDFText_GetChars(handle_, nullptr, 0);
  if (count <= 0) return;
  entries.resize(static_cast<std::size_t>(count));
  // The first call gave the count and this one fills the buffer. Shrinking to the number written
  // keeps entries the engine did not fill out of the loop.
  const int written = api_->VBPDFText_GetChars(handle_, entries.data(), count);
  entries.resize(static_cast<std::size_t>(std::clamp(written, 0, count)));
  out.chars.reserve(entries.size());
  // Compared by address, not by text: one address stands for one name within this page, and a
  // second address with equal text still finds the same place in out.fonts. The starting pair,
  // null and -1, already means no font.
  const char* last_name = nullptr;  // the engine's last name, and its font
  int last_font = -1;
  for (const VBPDF_TEXTCHAR& entry : entries) {
    PdfTextChar c;
    // Half of a surrogate pair is not a character.
    c.code = entry.code >= 0xD800 && entry.code < 0xE000 ? 0xFFFD : entry.code;
    c.has_box = entry.has_box != 0;
    if (c.has_box) {
      c.left = entry.left;
      c.right = entry.right;
      c.bottom = entry.bottom;
      c.top = entry.top;
      c.font_size = entry.font_size;
      // Runs of one font are long: only a change of name is looked up.
      if (entry.font_name != last_name) {
        last_name = entry.font_name;
        // The limits of chars_by_index's name buffer: an empty name, or one
        // of 4095 bytes or more, is no font.
        const std::size_t length = last_name == nullptr ? 0 : std::strlen(last_name);
        if (length == 0 || length >= 4095) {
          last_font = -1;
        } else {
          const std::string_view name(last_name, length);
          const auto known = std::find(out.fonts.begin(), out.fonts.end(), name);
          // For a new name the search ends at end(), so the difference is the current count, which
          // is the index the name gets when it is appended: 2 when two fonts are known.
          last_font = static_cast<int>(known - out.fonts.begin());
          if (known == out.fonts.end()) out.fonts.emplace_back(name);
        }
      }
      c.font = last_font;
    }
    out.chars.push_back(c);
  }
}

// The way through PDFium's public calls, several for each character. Surrogate pairs are joined,
// so the result can have fewer characters than the engine counts.
PdfPageChars PdfTextPage::chars_by_index() const {
  PdfPageChars out;
  const int count = api_->FPDFText_CountChars(handle_);
  if (count <= 0) return out;
  out.chars.reserve(static_cast<std::size_t>(count));
  std::vector<char> name_buffer(128);
  int last_font = -1;
  // The loop's head has no step: `next` moves on by one for each character and once more when a
  // pair is joined. `i` stays on the first unit, whose box, size and font stand for the whole
  // pair.
  for (int next = 0; next < count;) {
    const int i = next++;
    PdfTextChar c;
    char32_t unit = api_->FPDFText_GetUnicode(handle_, i);
    if (unit >= 0xD800 && unit < 0xE000) {
      // The following unit is looked at only after a high surrogate that is not the last unit; 0
      // stands for no partner and fails the test below.
      const char32_t low = unit < 0xDC00 && next < count ? api_->FPDFText_GetUnicode(handle_, next) : 0;
      if (low >= 0xDC00 && low < 0xE000) {
        // D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        ++next;
      } else {
        // `next` is not moved here, so the unit after a lone half is read as a character of its
        // own.
        unit = 0xFFFD;  // half of a pair: not a character
      }
    }
    c.code = unit;
    c.has_box = api_->FPDFText_GetCharBox(handle_, i, &c.left, &c.right, &c.bottom, &c.top) != 0;
    // The separators between words have neither size nor font.
    if (!c.has_box) {
      out.chars.push_back(c);
      continue;
    }
    c.font_size = api_->FPDFText_GetFontSize(handle_, i);
    // One call where the name fits the buffer (font names are short), a
    // second with room enough where it does not.
    unsigned long length = api_->FPDFText_GetFontInfo(handle_, i, name_buffer.data(), name_buffer.size(), nullptr);
    // The length includes the closing NUL: a name of 200 bytes reports 201, and the buffer grows
    // from 128 to 201 and stays that large. Names that report 4096 or more are not fetched.
    if (length > name_buffer.size() && length < 4096) {
      name_buffer.resize(length);
      length = api_->FPDFText_GetFontInfo(handle_, i, name_buffer.data(), length, nullptr);
    }
    // A length of 1 is an empty name, and one beyond the buffer was not fetched; both leave the
    // character without a font. last_font keeps its value, so a later character of the earlier
    // font needs no search.
    if (length > 1 && length <= name_buffer.size()) {
      const std::string_view name(name_buffer.data(), length - 1);
      // Runs of one font are long: only a change is looked up.
      if (last_font < 0 || name != out.fonts[static_cast<std::size_t>(last_font)]) {
        const auto known = std::find(out.fonts.begin(), out.fonts.end(), name);
        last_font = static_cast<int>(known - out.fonts.begin());
        if (known == out.fonts.end()) out.fonts.emplace_back(name);
      }
      c.font = last_font;
    }
    out.chars.push_back(c);
  }
  return out;
}

// --- PdfBitmap -------------------------------------------------------------------

std::optional<PdfBitmap> PdfBitmap::create(const PdfEngine& engine, int width, int height) {
  const PdfiumFunctions& api = engine.api();
  // With no buffer and a stride of 0, PDFium allocates the pixels itself and chooses the row
  // length, so to_rgba has to ask for the stride.
  FPDF_BITMAP handle = api.FPDFBitmap_CreateEx(width, height, FPDFBitmap_BGRA, nullptr, 0);
  if (handle == nullptr) return std::nullopt;
  return PdfBitmap(&api, handle, width, height);
}

PdfBitmap::PdfBitmap(PdfBitmap&& other) noexcept
    : api_(other.api_), handle_(std::exchange(other.handle_, nullptr)), width_(other.width_), height_(other.height_) {}

PdfBitmap& PdfBitmap::operator=(PdfBitmap&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) api_->FPDFBitmap_Destroy(handle_);
    api_ = other.api_;
    handle_ = std::exchange(other.handle_, nullptr);
    width_ = other.width_;
    height_ = other.height_;
  }
  return *this;
}

PdfBitmap::~PdfBitmap() {
  if (handle_ != nullptr) api_->FPDFBitmap_Destroy(handle_);
}

void PdfBitmap::fill(std::uint32_t argb) const noexcept {
  // Older PDFium builds declare FillRect without a result: it is not read.
  api_->FPDFBitmap_FillRect(handle_, 0, 0, width_, height_, argb);
}

void PdfBitmap::render(const PdfPage& page, int flags) const noexcept {
  // Stretches the page over the whole bitmap, unrotated, so the bitmap needs the page's
  // proportions for an undistorted picture. It draws over what is there, so a background has to be
  // filled in first.
  api_->FPDF_RenderPageBitmap(handle_, page.handle(), 0, 0, width_, height_, 0, flags);
}

std::vector<std::uint8_t> PdfBitmap::to_rgba() const {
  const auto* pixels = static_cast<const std::uint8_t*>(api_->FPDFBitmap_GetBuffer(handle_));
  const int stride = api_->FPDFBitmap_GetStride(handle_);
  // Rows shorter than their pixels would make the loop read past them, so such a bitmap gives an
  // empty vector, as a missing buffer does.
  if (pixels == nullptr || stride < width_ * 4) return {};
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width_) * height_ * 4);
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < height_; ++y) {
    // Rows lie `stride` bytes apart and may end in padding: at width 3 and stride 16, 12 bytes are
    // pixels and 4 are skipped. The product is widened first so that it cannot overflow an int.
    const std::uint8_t* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width_; ++x, in += 4, out += 4) {
      // PDFium stores blue first: the bytes 10 20 30 FF become 30 20 10 FF. Alpha is copied as it
      // is.
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = in[3];
    }
  }
  return rgba;
}

}  // namespace vellumbird
