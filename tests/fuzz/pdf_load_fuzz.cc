// The PDF engine's load path, as the document reader walks it: load the
// bytes as a document from a file descriptor, count its pages, then page 0's
// size, text and picture, closing everything. The same bytes loaded through
// a reader's callback (the whole file in memory) must open alike. Nothing may
// crash, leak or write past a buffer, and the text calls keep their
// documented bounds.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "pdf-engine/engine_extensions.h"
#include "pdf-engine/pdfium_api.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
};

int read_block(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
  const auto* bytes = static_cast<const Bytes*>(param);
  if (position > bytes->size || size > bytes->size - position) return 0;
  std::memcpy(buffer, bytes->data + position, size);
  return 1;
}

// The bytes as a file of their own (in memory), open for reading.
int as_file(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("pdf_load_fuzz", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    FUZZ_CHECK(n > 0);
    done += static_cast<std::size_t>(n);
  }
  return fd;
}

struct CloseDocument {
  void operator()(FPDF_DOCUMENT d) const { FPDF_CloseDocument(d); }
};
struct ClosePage {
  void operator()(FPDF_PAGE p) const { FPDF_ClosePage(p); }
};
struct CloseTextPage {
  void operator()(FPDF_TEXTPAGE t) const { FPDFText_ClosePage(t); }
};
struct DestroyBitmap {
  void operator()(FPDF_BITMAP b) const { FPDFBitmap_Destroy(b); }
};

// Longest side of the page picture: enough to run every drawing path, small
// enough to keep the run fast.
constexpr double kPictureSide = 96;

void read_text(FPDF_TEXTPAGE text, double width, double height) {
  const int count = FPDFText_CountChars(text);
  FUZZ_CHECK(count >= 0);
  std::vector<unsigned short> units(static_cast<std::size_t>(count) + 1, 0xFFFF);
  const int written = FPDFText_GetText(text, 0, count, units.data());
  FUZZ_CHECK(written >= 0 && written <= count + 1);
  if (written > 0) FUZZ_CHECK(units[static_cast<std::size_t>(written) - 1] == 0);

  const int bounded = FPDFText_GetBoundedText(text, 0, height, width, 0, nullptr, 0);
  FUZZ_CHECK(bounded >= 0);
  std::vector<unsigned short> box(static_cast<std::size_t>(bounded) + 1);
  const int copied = FPDFText_GetBoundedText(text, 0, height, width, 0, box.data(), bounded + 1);
  FUZZ_CHECK(copied == bounded + 1 && box[static_cast<std::size_t>(bounded)] == 0);

  // Each character as the reader's layout asks for it.
  for (int i = 0; i < count; ++i) {
    FUZZ_CHECK(FPDFText_GetUnicode(text, i) == units[static_cast<std::size_t>(i)]);
    double left = 0, right = 0, bottom = 0, top = 0;
    if (FPDFText_GetCharBox(text, i, &left, &right, &bottom, &top)) FUZZ_CHECK(left <= right && bottom <= top);
    FUZZ_CHECK(FPDFText_GetFontSize(text, i) >= 0);
    const unsigned long length = FPDFText_GetFontInfo(text, i, nullptr, 0, nullptr);
    if (length > 0) {
      std::vector<char> name(length, 'x');
      FUZZ_CHECK(FPDFText_GetFontInfo(text, i, name.data(), length, nullptr) == length && name.back() == '\0');
    }
  }
}

void render(FPDF_PAGE page, double width, double height) {
  if (!(width > 0 && height > 0) || !std::isfinite(width) || !std::isfinite(height)) return;
  const double scale = kPictureSide / std::max(width, height);
  const int w = std::max(1, static_cast<int>(width * scale));
  const int h = std::max(1, static_cast<int>(height * scale));
  std::unique_ptr<std::remove_pointer_t<FPDF_BITMAP>, DestroyBitmap> bitmap(FPDFBitmap_Create(w, h, 0));
  FUZZ_CHECK(bitmap != nullptr);
  FPDFBitmap_FillRect(bitmap.get(), 0, 0, w, h, 0xFFFFFFFF);
  FPDF_RenderPageBitmap(bitmap.get(), page, 0, 0, w, h, 0, FPDF_ANNOT);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FPDF_InitLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Document = std::unique_ptr<std::remove_pointer_t<FPDF_DOCUMENT>, CloseDocument>;
  const int fd = as_file(data, size);
  Document document(VBPDF_LoadFdDocument(fd));
  const unsigned long error = FPDF_GetLastError();
  close(fd);  // the engine reads through a descriptor of its own
  Bytes bytes{data, size};
  FPDF_FILEACCESS access{static_cast<unsigned long>(size), read_block, &bytes};
  const Document in_memory(FPDF_LoadCustomDocument(&access, nullptr));
  FUZZ_CHECK((document == nullptr) == (in_memory == nullptr));
  if (!document) {
    FUZZ_CHECK(error != FPDF_ERR_SUCCESS);
    return 0;
  }
  const int pages = FPDF_GetPageCount(document.get());
  FUZZ_CHECK(pages >= 0 && pages == FPDF_GetPageCount(in_memory.get()));
  std::unique_ptr<std::remove_pointer_t<FPDF_PAGE>, ClosePage> page(FPDF_LoadPage(document.get(), 0));
  if (!page) return 0;
  FUZZ_CHECK(pages >= 1);
  const double width = FPDF_GetPageWidth(page.get());
  const double height = FPDF_GetPageHeight(page.get());
  {
    std::unique_ptr<std::remove_pointer_t<FPDF_TEXTPAGE>, CloseTextPage> text(FPDFText_LoadPage(page.get()));
    if (text) read_text(text.get(), width, height);
  }
  render(page.get(), width, height);
  return 0;
}
