// Rendering of libpdfium.so (module pdf-engine): Poppler draws the page with
// cairo into a premultiplied ARGB32 surface that covers the part of the
// bitmap the page can touch; the surface starts as a copy of those pixels and
// is copied back in the bitmap's format afterwards. On a little-endian
// machine ARGB32 is B, G, R, A in memory, PDFium's BGRA, so an opaque BGRA
// bitmap is drawn on in place, without the copies.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

#include <cairo.h>

#include "pdf-engine/bitmap_pixels.h"
#include "pdf-engine/engine_internal.h"

namespace vb_pdfium {
namespace {

struct SurfaceDestroy {
  void operator()(cairo_surface_t* s) const noexcept { cairo_surface_destroy(s); }
};
struct CairoDestroy {
  void operator()(cairo_t* c) const noexcept { cairo_destroy(c); }
};

std::uint32_t premultiplied(Pixel p) noexcept {
  // Opaque pixels, nearly all of a page drawn on white, need no scaling.
  if (p.a == 255) return 0xFF000000u | (std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b;
  auto scale = [a = p.a](std::uint8_t c) -> std::uint32_t { return (c * a + 127u) / 255u; };
  return (std::uint32_t{p.a} << 24) | (scale(p.r) << 16) | (scale(p.g) << 8) | scale(p.b);
}

Pixel straight(std::uint32_t v) noexcept {
  const std::uint32_t a = v >> 24;
  if (a == 255) {  // opaque: no division
    return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
            static_cast<std::uint8_t>((v >> 16) & 0xFF), 255};
  }
  auto unscale = [a](std::uint32_t c) -> std::uint8_t {
    if (a == 0) return 0;
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255u, (c * 255u + a / 2) / a));
  };
  return {unscale(v & 0xFF), unscale((v >> 8) & 0xFF), unscale((v >> 16) & 0xFF), static_cast<std::uint8_t>(a)};
}

// Hides, for one render, the annotations that PDFium would not draw: all of
// them without FPDF_ANNOT, widgets (form fields) and pop-ups with it. Poppler
// skips hidden annotations; the flags are put back when the filter ends.
// Holds the document's lock through its owner.
class AnnotationFilter {
 public:
  AnnotationFilter(PopplerPage* page, bool draw_annotations) : mapping_(poppler_page_get_annot_mapping(page)) {
    for (GList* item = mapping_; item != nullptr; item = item->next) {
      PopplerAnnot* annot = static_cast<PopplerAnnotMapping*>(item->data)->annot;
      const PopplerAnnotType type = poppler_annot_get_annot_type(annot);
      const bool hide = !draw_annotations || type == POPPLER_ANNOT_WIDGET || type == POPPLER_ANNOT_POPUP;
      const PopplerAnnotFlag flags = poppler_annot_get_flags(annot);
      if (!hide || (flags & POPPLER_ANNOT_FLAG_HIDDEN) != 0) continue;
      hidden_.emplace_back(annot, flags);
      poppler_annot_set_flags(annot, static_cast<PopplerAnnotFlag>(flags | POPPLER_ANNOT_FLAG_HIDDEN));
    }
  }
  ~AnnotationFilter() {
    for (const auto& [annot, flags] : hidden_) poppler_annot_set_flags(annot, flags);
    poppler_page_free_annot_mapping(mapping_);
  }
  AnnotationFilter(const AnnotationFilter&) = delete;
  AnnotationFilter& operator=(const AnnotationFilter&) = delete;

 private:
  GList* mapping_;
  std::vector<std::pair<PopplerAnnot*, PopplerAnnotFlag>> hidden_;
};

// Maps the page (points, origin top left as displayed) onto the display
// rectangle of size_x x size_y pixels whose top left is the origin, turned
// by `rotate` quarter turns clockwise.
void place_page(cairo_t* cr, double page_width, double page_height, int size_x, int size_y, int rotate) {
  const double w = size_x;
  const double h = size_y;
  switch (rotate) {
    case 1:
      cairo_translate(cr, w, 0);
      cairo_rotate(cr, std::numbers::pi / 2);
      cairo_scale(cr, h / page_width, w / page_height);
      break;
    case 2:
      cairo_translate(cr, w, h);
      cairo_rotate(cr, std::numbers::pi);
      cairo_scale(cr, w / page_width, h / page_height);
      break;
    case 3:
      cairo_translate(cr, 0, h);
      cairo_rotate(cr, -std::numbers::pi / 2);
      cairo_scale(cr, h / page_width, w / page_height);
      break;
    default:
      cairo_scale(cr, w / page_width, h / page_height);
      break;
  }
}

// Whether the covered part of `bitmap` can be drawn on in place: BGRA
// without byte-order or grey conversion, lines and start aligned to 4 bytes
// as cairo needs, and every covered pixel opaque.
bool draw_in_place(const Bitmap* bitmap, std::int64_t x0, std::int64_t y0, int width, int height, int flags) noexcept {
  if (bitmap->format != FPDFBitmap_BGRA || (flags & (FPDF_REVERSE_BYTE_ORDER | FPDF_GRAYSCALE)) != 0) return false;
  const unsigned char* origin = bitmap->pixels + y0 * bitmap->stride + x0 * 4;
  if (bitmap->stride % 4 != 0 || reinterpret_cast<std::uintptr_t>(origin) % 4 != 0) return false;
  for (int y = 0; y < height; ++y) {
    const unsigned char* line = origin + static_cast<std::ptrdiff_t>(y) * bitmap->stride;
    for (int x = 0; x < width; ++x)
      if (line[x * 4 + 3] != 255) return false;
  }
  return true;
}

void render(FPDF_BITMAP bitmap_handle, FPDF_PAGE page_handle, int start_x, int start_y, int size_x, int size_y,
            int rotate, int flags) {
  Bitmap* bitmap = object_of<Bitmap>(bitmap_handle);
  Page* page = object_of<Page>(page_handle);
  if (bitmap == nullptr || page == nullptr || size_x <= 0 || size_y <= 0) return;
  if (page->width <= 0 || page->height <= 0) return;

  // The part of the bitmap that the display rectangle covers.
  const std::int64_t x0 = std::max<std::int64_t>(start_x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(start_y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{start_x} + size_x, bitmap->width);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{start_y} + size_y, bitmap->height);
  if (x1 <= x0 || y1 <= y0) return;
  const int width = static_cast<int>(x1 - x0);
  const int height = static_cast<int>(y1 - y0);

  const int format = bitmap->format;
  const bool swap_red_blue = (flags & FPDF_REVERSE_BYTE_ORDER) != 0 && bytes_per_pixel(format) >= 3;
  // Draws the page onto `target`, whose origin is the bitmap's (x0, y0).
  auto draw = [&](cairo_surface_t* target) {
    std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(target));
    cairo_translate(cr.get(), static_cast<double>(std::int64_t{start_x} - x0),
                    static_cast<double>(std::int64_t{start_y} - y0));
    place_page(cr.get(), page->width, page->height, size_x, size_y, ((rotate % 4) + 4) % 4);
    std::lock_guard guard(page->core->lock);
    AnnotationFilter filter(page->page.get(), (flags & FPDF_ANNOT) != 0);
    display_page([&] {
      if ((flags & FPDF_PRINTING) != 0) {
        poppler_page_render_for_printing(page->page.get(), cr.get());
      } else {
        poppler_page_render(page->page.get(), cr.get());
      }
    });
  };

  // A BGRA bitmap whose covered pixels are all opaque (a page drawn on a
  // filled background) is already cairo's premultiplied ARGB32: cairo draws
  // on it in place, without the two copies below. Pixels that the drawing
  // leaves translucent are then turned back into straight alpha, so the
  // result is the same as through the copies.
  if (draw_in_place(bitmap, x0, y0, width, height, flags)) {
    unsigned char* origin = bitmap->pixels + y0 * bitmap->stride + x0 * 4;
    std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
        cairo_image_surface_create_for_data(origin, CAIRO_FORMAT_ARGB32, width, height, bitmap->stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
    draw(surface.get());
    cairo_surface_flush(surface.get());
    surface.reset();
    for (int y = 0; y < height; ++y) {
      auto* line = reinterpret_cast<std::uint32_t*>(origin + static_cast<std::ptrdiff_t>(y) * bitmap->stride);
      for (int x = 0; x < width; ++x) {
        if ((line[x] >> 24) == 255) continue;
        const Pixel p = straight(line[x]);
        line[x] = std::uint32_t{p.a} << 24 | std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b;
      }
    }
    return;
  }

  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int data_stride = cairo_image_surface_get_stride(surface.get());

  for (int y = 0; y < height; ++y) {
    const unsigned char* line = bitmap->pixels + (y0 + y) * bitmap->stride;
    auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * data_stride);
    for (int x = 0; x < width; ++x) {
      Pixel p = load_pixel(line, static_cast<int>(x0) + x, format);
      if (swap_red_blue) std::swap(p.r, p.b);
      out[x] = premultiplied(p);
    }
  }
  cairo_surface_mark_dirty(surface.get());

  draw(surface.get());
  cairo_surface_flush(surface.get());

  const bool grey = (flags & FPDF_GRAYSCALE) != 0;
  for (int y = 0; y < height; ++y) {
    unsigned char* line = bitmap->pixels + (y0 + y) * bitmap->stride;
    const auto* in = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * data_stride);
    for (int x = 0; x < width; ++x) {
      Pixel p = straight(in[x]);
      if (grey) p.r = p.g = p.b = luminance(p);
      if (swap_red_blue) std::swap(p.r, p.b);
      store_pixel(line, static_cast<int>(x0) + x, format, p);
    }
  }
}

}  // namespace
}  // namespace vb_pdfium

using namespace vb_pdfium;

extern "C" {

void FPDF_RenderPageBitmap(FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y,
                           int rotate, int flags) {
  guarded_void([&] { render(bitmap, page, start_x, start_y, size_x, size_y, rotate, flags); });
}

}  // extern "C"
