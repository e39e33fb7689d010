// Bitmaps of libpdfium.so (module pdf-engine): PDFium's pixel formats, lines
// top first, BGR(A) byte order.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include "pdf-engine/bitmap_pixels.h"
#include "pdf-engine/engine_internal.h"

namespace vb_pdfium {
namespace {

// Creates, fills, describes and closes the pixel buffers behind bitmap handles. Creation settles
// the geometry first, then either borrows the caller's memory or allocates its own, and registers
// the result as a live handle. The later calls look the handle up in that registry, so a null or
// closed one yields zero, null or the unknown format. Nothing here locks a bitmap: callers must
// not destroy one while another call uses it.
FPDF_BITMAP create_bitmap(int width, int height, int format, void* first_scan, int stride) {
  const int bytes = bytes_per_pixel(format);
  if (width <= 0 || height <= 0 || bytes == 0 || stride < 0) return nullptr;
  const std::int64_t line = static_cast<std::int64_t>(width) * bytes;
  // Rounds the line up to a multiple of four bytes: 5 BGR pixels take 15 bytes and get a stride of
  // 16.
  const std::int64_t least_stride = (line + 3) / 4 * 4;
  const std::int64_t chosen = stride == 0 ? least_stride : stride;
  // A caller's stride need not be a multiple of four, but must hold a whole line and fit the int
  // field.
  if (chosen < line || chosen > std::numeric_limits<int>::max()) return nullptr;
  const std::int64_t total = chosen * height;  // below 2^62: no overflow

  auto bitmap = std::make_unique<Bitmap>();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->format = format;
  bitmap->stride = static_cast<int>(chosen);
  if (first_scan != nullptr) {
    // Borrowed: owned_pixels stays empty, so closing the handle leaves this memory to the caller,
    // who must keep it alive until then.
    bitmap->pixels = static_cast<unsigned char*>(first_scan);
  } else {
    // calloc: fresh zero pages that a large bitmap does not touch until used.
    bitmap->owned_pixels.reset(static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(total), 1)));
    if (!bitmap->owned_pixels) return nullptr;
    bitmap->pixels = bitmap->owned_pixels.get();
  }
  return make_handle<Bitmap, FPDF_BITMAP>(std::move(bitmap));
}

FPDF_BOOL fill_rect(FPDF_BITMAP handle, int left, int top, int width, int height, FPDF_DWORD color) {
  Bitmap* bitmap = object_of<Bitmap>(handle);
  if (bitmap == nullptr) return 0;
  // Clips in 64 bits, since left + width can exceed an int. With left -3 and width 5, columns 0
  // and 1 are filled; an empty or negative extent fills nothing and still returns 1.
  const std::int64_t x0 = std::max<std::int64_t>(left, 0);
  const std::int64_t y0 = std::max<std::int64_t>(top, 0);
  const std::int64_t x1 = std::min<std::int64_t>(static_cast<std::int64_t>(left) + width, bitmap->width);
  const std::int64_t y1 = std::min<std::int64_t>(static_cast<std::int64_t>(top) + height, bitmap->height);
  // The colour replaces what was there, without blending, alpha included.
  const Pixel pixel = pixel_from_argb(static_cast<std::uint32_t>(color));
  for (std::int64_t y = y0; y < y1; ++y) {
    unsigned char* row = bitmap->pixels + y * bitmap->stride;
    for (std::int64_t x = x0; x < x1; ++x) store_pixel(row, static_cast<int>(x), bitmap->format, pixel);
  }
  return 1;
}

}  // namespace
}  // namespace vb_pdfium

using namespace vb_pdfium;

extern "C" {

FPDF_BITMAP FPDFBitmap_Create(int width, int height, int alpha) {
  return guarded<FPDF_BITMAP>(nullptr, [&] {
    return create_bitmap(width, height, alpha != 0 ? FPDFBitmap_BGRA : FPDFBitmap_BGRx, nullptr, 0);
  });
}

FPDF_BITMAP FPDFBitmap_CreateEx(int width, int height, int format, void* first_scan, int stride) {
  return guarded<FPDF_BITMAP>(nullptr, [&] { return create_bitmap(width, height, format, first_scan, stride); });
}

void FPDFBitmap_Destroy(FPDF_BITMAP bitmap) { close_handle<Bitmap>(bitmap); }

FPDF_BOOL FPDFBitmap_FillRect(FPDF_BITMAP bitmap, int left, int top, int width, int height, FPDF_DWORD color) {
  return guarded<FPDF_BOOL>(0, [&] { return fill_rect(bitmap, left, top, width, height, color); });
}

void* FPDFBitmap_GetBuffer(FPDF_BITMAP bitmap) {
  Bitmap* b = object_of<Bitmap>(bitmap);
  // Memory the bitmap owns is freed by FPDFBitmap_Destroy, which ends this pointer's validity.
  return b == nullptr ? nullptr : b->pixels;
}

int FPDFBitmap_GetWidth(FPDF_BITMAP bitmap) {
  const Bitmap* b = object_of<Bitmap>(bitmap);
  return b == nullptr ? 0 : b->width;
}

int FPDFBitmap_GetHeight(FPDF_BITMAP bitmap) {
  const Bitmap* b = object_of<Bitmap>(bitmap);
  return b == nullptr ? 0 : b->height;
}

int FPDFBitmap_GetStride(FPDF_BITMAP bitmap) {
  const Bitmap* b = object_of<Bitmap>(bitmap);
  return b == nullptr ? 0 : b->stride;
}

int FPDFBitmap_GetFormat(FPDF_BITMAP bitmap) {
  const Bitmap* b = object_of<Bitmap>(bitmap);
  return b == nullptr ? FPDFBitmap_Unknown : b->format;
}

}  // extern "C"
