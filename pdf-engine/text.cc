// Text pages of libpdfium.so (module pdf-engine).
//
// A text page is taken from Poppler once, when it is loaded: the page text in
// Poppler's reading order (its "physical layout" analysis, which orders
// columns and blocks) and the box of every character. Poppler separates words
// with a space and lines with a line feed; PDFium separates lines with
// "\r\n". Every query is answered from that copy, without Poppler.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pdf-engine/engine_internal.h"

namespace vb_pdfium {
namespace {

struct GFree {
  void operator()(gpointer p) const noexcept { g_free(p); }
};

void append_utf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000 && c <= 0x10FFFF) {
    const char32_t v = c - 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

bool spans_meet(double box_low, double box_high, double low, double high) noexcept {
  if (box_high > box_low) return std::min(box_high, high) > std::max(box_low, low);
  return box_low >= low && box_low <= high;
}

// Whether `next` starts further right of `previous` than a character's
// height: Poppler joins the cells of a table row into one line without a
// space between them; PDFium puts one there.
bool far_apart(const PopplerRectangle& previous, const PopplerRectangle& next) noexcept {
  const double height = std::max(std::abs(previous.y2 - previous.y1), std::abs(next.y2 - next.y1));
  return std::min(next.x1, next.x2) - std::max(previous.x1, previous.x2) > height;
}

// Poppler's characters of `page` with their boxes, in reading order.
std::vector<LaidOutChar> lay_out(PopplerPage* page, double width, double height) {
  std::unique_ptr<char, GFree> text(poppler_page_get_text(page));
  PopplerRectangle* raw_boxes = nullptr;
  guint box_count = 0;
  if (!poppler_page_get_text_layout(page, &raw_boxes, &box_count)) {
    raw_boxes = nullptr;
    box_count = 0;
  }
  std::unique_ptr<PopplerRectangle, GFree> boxes(raw_boxes);

  std::vector<LaidOutChar> chars;
  if (!text) return chars;
  const char* p = text.get();
  const char* end = p + std::char_traits<char>::length(p);
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      ++p;  // Poppler writes valid UTF-8; a stray byte is dropped
      continue;
    }
    chars.push_back({static_cast<char32_t>(c), {}});
    p = g_utf8_next_char(p);
  }
  // Poppler gives one box per character of the text. Should the two ever
  // disagree, every character is given the whole page as its box.
  const bool boxes_fit = boxes && box_count == chars.size();
  for (std::size_t i = 0; i < chars.size(); ++i) {
    chars[i].box = boxes_fit ? boxes.get()[i] : PopplerRectangle{0, 0, width, height};
  }
  return chars;
}

FPDF_TEXTPAGE load_text_page(FPDF_PAGE handle) {
  Page* page = object_of<Page>(handle);
  if (page == nullptr) return nullptr;
  auto text_page = std::make_unique<TextPage>();
  text_page->width = page->width;
  text_page->height = page->height;
  {
    std::lock_guard guard(page->core->lock);
    text_page->chars = lay_out(page->page.get(), page->width, page->height);
  }
  text_page->all_text = text_in_area(text_page->chars, nullptr);
  return make_handle<TextPage, FPDF_TEXTPAGE>(std::move(text_page));
}

int clamp_to_int(std::size_t n) noexcept {
  return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

int get_text(FPDF_TEXTPAGE handle, int start, int count, unsigned short* result) {
  const TextPage* text_page = object_of<TextPage>(handle);
  if (text_page == nullptr || result == nullptr || start < 0 || count < 0) return 0;
  const std::u16string& text = text_page->all_text;
  const auto first = static_cast<std::size_t>(start);
  if (first > text.size()) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(count), text.size() - first);
  std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(first), n, result);
  result[n] = 0;
  return clamp_to_int(n + 1);
}

int get_bounded_text(FPDF_TEXTPAGE handle, double left, double top, double right, double bottom, unsigned short* buffer,
                     int buflen) {
  const TextPage* text_page = object_of<TextPage>(handle);
  if (text_page == nullptr) return 0;
  // PDFium's page coordinates grow upward from the bottom edge; Poppler's
  // grow downward from the top edge of the page as displayed.
  const PopplerRectangle area{std::min(left, right), text_page->height - std::max(top, bottom), std::max(left, right),
                              text_page->height - std::min(top, bottom)};
  const std::u16string text = text_in_area(text_page->chars, &area);
  if (buffer == nullptr || buflen <= 0) return clamp_to_int(text.size());
  const std::size_t room = static_cast<std::size_t>(buflen);
  const std::size_t n = std::min(room, text.size());
  std::copy_n(text.begin(), n, buffer);
  if (n < room) {
    buffer[n] = 0;
    return clamp_to_int(n + 1);
  }
  return clamp_to_int(n);
}

}  // namespace

bool box_meets(const PopplerRectangle& box, const PopplerRectangle& area) noexcept {
  return spans_meet(std::min(box.x1, box.x2), std::max(box.x1, box.x2), area.x1, area.x2) &&
         spans_meet(std::min(box.y1, box.y2), std::max(box.y1, box.y2), area.y1, area.y2);
}

std::u16string text_in_area(const std::vector<LaidOutChar>& chars, const PopplerRectangle* area) {
  std::u16string out;
  const LaidOutChar* last = nullptr;  // the last character taken
  bool line_break = false;            // a line ended since then
  bool gap = false;                   // a space or a character left out since then
  for (const LaidOutChar& c : chars) {
    if (c.code_point == U'\n') {
      line_break = true;
    } else if (c.code_point == U' ') {
      gap = true;
    } else if (area != nullptr && !box_meets(c.box, *area)) {
      gap = true;
    } else {
      if (last != nullptr) {
        if (line_break) {
          out += u"\r\n";
        } else if (gap || far_apart(last->box, c.box)) {
          out += u' ';
        }
      }
      line_break = gap = false;
      append_utf16(out, c.code_point);
      last = &c;
    }
  }
  return out;
}

}  // namespace vb_pdfium

using namespace vb_pdfium;

extern "C" {

FPDF_TEXTPAGE FPDFText_LoadPage(FPDF_PAGE page) {
  return guarded<FPDF_TEXTPAGE>(nullptr, [&] { return load_text_page(page); });
}

void FPDFText_ClosePage(FPDF_TEXTPAGE text_page) { close_handle<TextPage>(text_page); }

int FPDFText_CountChars(FPDF_TEXTPAGE text_page) {
  const TextPage* t = object_of<TextPage>(text_page);
  return t == nullptr ? -1 : clamp_to_int(t->all_text.size());
}

int FPDFText_GetText(FPDF_TEXTPAGE text_page, int start_index, int count, unsigned short* result) {
  return guarded(0, [&] { return get_text(text_page, start_index, count, result); });
}

int FPDFText_GetBoundedText(FPDF_TEXTPAGE text_page, double left, double top, double right, double bottom,
                            unsigned short* buffer, int buflen) {
  return guarded(0, [&] { return get_bounded_text(text_page, left, top, right, bottom, buffer, buflen); });
}

}  // extern "C"
