// Pixels of PDFium's bitmap formats (module pdf-engine, internal): reading
// and writing one pixel of a line, colours as straight (not premultiplied)
// alpha. Pure functions; thread-safe.
#pragma once

#include <cstdint>

#include "pdf-engine/pdfium_api.h"

namespace vb_pdfium {

struct Pixel {
  std::uint8_t b, g, r, a;
};

// Bytes per pixel of `format`; 0 for an unknown format.
constexpr int bytes_per_pixel(int format) noexcept {
  switch (format) {
    case FPDFBitmap_Gray:
      return 1;
    case FPDFBitmap_BGR:
      return 3;
    case FPDFBitmap_BGRx:
    case FPDFBitmap_BGRA:
      return 4;
    default:
      return 0;
  }
}

// A colour given as 0xAARRGGBB.
constexpr Pixel pixel_from_argb(std::uint32_t argb) noexcept {
  return {static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb >> 16),
          static_cast<std::uint8_t>(argb >> 24)};
}

// Luminance with the weights 0.30, 0.59 and 0.11.
constexpr std::uint8_t luminance(Pixel p) noexcept {
  return static_cast<std::uint8_t>((p.r * 30 + p.g * 59 + p.b * 11) / 100);
}

// Writes pixel `x` of a line of `format`; formats without alpha drop it (the
// unused byte of BGRx becomes 0xFF), grey takes the luminance.
inline void store_pixel(unsigned char* line, int x, int format, Pixel p) noexcept {
  switch (format) {
    case FPDFBitmap_Gray:
      line[x] = luminance(p);
      break;
    case FPDFBitmap_BGR: {
      unsigned char* q = line + 3 * x;
      q[0] = p.b, q[1] = p.g, q[2] = p.r;
      break;
    }
    case FPDFBitmap_BGRx:
    case FPDFBitmap_BGRA: {
      unsigned char* q = line + 4 * x;
      q[0] = p.b, q[1] = p.g, q[2] = p.r;
      q[3] = format == FPDFBitmap_BGRA ? p.a : 0xFF;
      break;
    }
    default:
      break;
  }
}

// Reads pixel `x` of a line of `format`; formats without alpha read opaque.
inline Pixel load_pixel(const unsigned char* line, int x, int format) noexcept {
  switch (format) {
    case FPDFBitmap_Gray:
      return {line[x], line[x], line[x], 0xFF};
    case FPDFBitmap_BGR: {
      const unsigned char* q = line + 3 * x;
      return {q[0], q[1], q[2], 0xFF};
    }
    case FPDFBitmap_BGRx:
    case FPDFBitmap_BGRA: {
      const unsigned char* q = line + 4 * x;
      return {q[0], q[1], q[2], format == FPDFBitmap_BGRA ? q[3] : std::uint8_t{0xFF}};
    }
    default:
      return {0, 0, 0, 0};
  }
}

}  // namespace vb_pdfium
