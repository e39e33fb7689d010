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
#include <string_view>
#include <vector>

#include "pdf-engine/engine_extensions.h"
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

// Walks the characters of `chars` whose boxes meet `area` (all of them when
// `area` is null) in order: `take(c)` for each, and before it, where PDFium
// puts one, `separator(u" ")` or `separator(u"\r\n")` (see text_in_area).
template <class Separator, class Take>
void walk_text(const std::vector<LaidOutChar>& chars, const PopplerRectangle* area, Separator&& separator,
               Take&& take) {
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
          separator(std::u16string_view(u"\r\n"));
        } else if (gap || far_apart(last->box, c.box)) {
          separator(std::u16string_view(u" "));
        }
      }
      line_break = gap = false;
      take(c);
      last = &c;
    }
  }
}

struct AttributesFree {
  void operator()(GList* list) const noexcept { poppler_page_free_text_attributes(list); }
};

// Gives each of `chars` its font from Poppler's runs of text attributes,
// which count the same characters (separators included). Runs that do not
// fit the characters are left out: the characters keep no font.
void attach_fonts(PopplerPage* page, PopplerRectangle* area, std::vector<LaidOutChar>& chars,
                  std::vector<TextFont>& fonts) {
  std::unique_ptr<GList, AttributesFree> runs(poppler_page_get_text_attributes_for_area(page, area));
  for (GList* item = runs.get(); item != nullptr; item = item->next) {
    const auto* run = static_cast<const PopplerTextAttributes*>(item->data);
    if (run == nullptr || run->start_index < 0 || run->end_index < run->start_index ||
        static_cast<std::size_t>(run->end_index) >= chars.size())
      continue;
    const int font = static_cast<int>(fonts.size());
    fonts.push_back({run->font_name != nullptr ? run->font_name : "", run->font_size});
    for (int i = run->start_index; i <= run->end_index; ++i) chars[static_cast<std::size_t>(i)].font = font;
  }
}

// Poppler's characters of `page` with their boxes and fonts, in reading order.
std::vector<LaidOutChar> lay_out(PopplerPage* page, double width, double height, std::vector<TextFont>& fonts) {
  // Poppler selects the text of an area line by line, and leaves out the
  // lines of a block that runs past the area's edge: the area is the page
  // with a wide margin all round, so that a line running past the page's
  // edge costs no text. (Glyphs wholly outside the page never reach here.)
  PopplerRectangle area{-width, -height, 2 * width, 2 * height};
  std::unique_ptr<char, GFree> text(poppler_page_get_text_for_area(page, &area));
  PopplerRectangle* raw_boxes = nullptr;
  guint box_count = 0;
  if (!poppler_page_get_text_layout_for_area(page, &area, &raw_boxes, &box_count)) {
    raw_boxes = nullptr;
    box_count = 0;
  }
  std::unique_ptr<PopplerRectangle, GFree> boxes(raw_boxes);

  std::vector<LaidOutChar> chars;
  if (!text) return chars;
  const char* p = text.get();
  const char* end = p + std::char_traits<char>::length(p);
  // Poppler gives a box for each character: their count is the size.
  chars.reserve(boxes ? box_count : static_cast<std::size_t>(end - p));
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {  // most text is ASCII
      chars.push_back({{}, static_cast<char32_t>(*p++)});
      continue;
    }
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      ++p;  // Poppler writes valid UTF-8; a stray byte is dropped
      continue;
    }
    chars.push_back({{}, static_cast<char32_t>(c)});
    p = g_utf8_next_char(p);
  }
  // Poppler gives one box per character of the text. Should the two ever
  // disagree, every character is given the whole page as its box.
  const bool boxes_fit = boxes && box_count == chars.size();
  for (std::size_t i = 0; i < chars.size(); ++i) {
    chars[i].box = boxes_fit ? boxes.get()[i] : PopplerRectangle{0, 0, width, height};
  }
  attach_fonts(page, &area, chars, fonts);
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
    display_page([&] { text_page->chars = lay_out(page->page.get(), page->width, page->height, text_page->fonts); });
  }
  return make_handle<TextPage, FPDF_TEXTPAGE>(std::move(text_page));
}

// `text_page` with its page text in PDFium's form made.
const TextPage& with_all_text(const TextPage& text_page) {
  std::call_once(text_page.all_text_made,
                 [&] { text_page.all_text = text_in_area(text_page.chars, nullptr, &text_page.all_text_sources); });
  return text_page;
}

int clamp_to_int(std::size_t n) noexcept {
  return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

int get_text(FPDF_TEXTPAGE handle, int start, int count, unsigned short* result) {
  const TextPage* text_page = object_of<TextPage>(handle);
  if (text_page == nullptr || result == nullptr || start < 0 || count < 0) return 0;
  const std::u16string& text = with_all_text(*text_page).all_text;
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

// The character behind unit `index` of the page text; nullptr for a bad
// handle or index and for a separator made here.
const LaidOutChar* source_char(const TextPage* text_page, int index) {
  if (text_page == nullptr || index < 0 ||
      static_cast<std::size_t>(index) >= with_all_text(*text_page).all_text_sources.size())
    return nullptr;
  const int source = text_page->all_text_sources[static_cast<std::size_t>(index)];
  return source < 0 ? nullptr : &text_page->chars[static_cast<std::size_t>(source)];
}

const TextFont* font_of(const TextPage* text_page, int index) {
  const LaidOutChar* c = source_char(text_page, index);
  if (c == nullptr || c->font < 0) return nullptr;
  return &text_page->fonts[static_cast<std::size_t>(c->font)];
}

// A character's box in PDFium's page coordinates: Poppler's boxes are
// measured down from the top edge, PDFium's up from the bottom.
void pdfium_box(const TextPage& text_page, const LaidOutChar& c, double* left, double* right, double* bottom,
                double* top) noexcept {
  *left = std::min(c.box.x1, c.box.x2);
  *right = std::max(c.box.x1, c.box.x2);
  *bottom = text_page.height - std::max(c.box.y1, c.box.y2);
  *top = text_page.height - std::min(c.box.y1, c.box.y2);
}

int get_chars(FPDF_TEXTPAGE handle, VBPDF_TEXTCHAR* buffer, int buflen) {
  const TextPage* text_page = object_of<TextPage>(handle);
  if (text_page == nullptr) return -1;
  const std::size_t room = buffer == nullptr ? 0 : static_cast<std::size_t>(std::max(buflen, 0));
  std::size_t n = 0;
  const auto put = [&](const VBPDF_TEXTCHAR& entry) {
    if (n < room) buffer[n] = entry;
    ++n;
  };
  walk_text(
      text_page->chars, nullptr,
      [&](std::u16string_view separator) {
        for (char16_t unit : separator) put({unit, 0, 0, 0, 0, 0, 0, nullptr});
      },
      [&](const LaidOutChar& c) {
        VBPDF_TEXTCHAR entry{static_cast<unsigned int>(c.code_point), 1, 0, 0, 0, 0, 0, nullptr};
        pdfium_box(*text_page, c, &entry.left, &entry.right, &entry.bottom, &entry.top);
        if (c.font >= 0) {
          const TextFont& font = text_page->fonts[static_cast<std::size_t>(c.font)];
          entry.font_size = font.size;
          entry.font_name = font.name.c_str();
        }
        put(entry);
      });
  return clamp_to_int(n);
}

}  // namespace

bool box_meets(const PopplerRectangle& box, const PopplerRectangle& area) noexcept {
  return spans_meet(std::min(box.x1, box.x2), std::max(box.x1, box.x2), area.x1, area.x2) &&
         spans_meet(std::min(box.y1, box.y2), std::max(box.y1, box.y2), area.y1, area.y2);
}

std::u16string text_in_area(const std::vector<LaidOutChar>& chars, const PopplerRectangle* area,
                            std::vector<int>* sources) {
  std::u16string out;
  // Each separator or character appended since the last call gets `source`.
  const auto mark = [&](int source) {
    if (sources != nullptr) sources->resize(out.size(), source);
  };
  walk_text(
      chars, area,
      [&](std::u16string_view separator) {
        out += separator;
        mark(-1);
      },
      [&](const LaidOutChar& c) {
        append_utf16(out, c.code_point);
        mark(static_cast<int>(&c - chars.data()));
      });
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
  return guarded(-1, [&] {
    const TextPage* t = object_of<TextPage>(text_page);
    return t == nullptr ? -1 : clamp_to_int(with_all_text(*t).all_text.size());
  });
}

int FPDFText_GetText(FPDF_TEXTPAGE text_page, int start_index, int count, unsigned short* result) {
  return guarded(0, [&] { return get_text(text_page, start_index, count, result); });
}

int FPDFText_GetBoundedText(FPDF_TEXTPAGE text_page, double left, double top, double right, double bottom,
                            unsigned short* buffer, int buflen) {
  return guarded(0, [&] { return get_bounded_text(text_page, left, top, right, bottom, buffer, buflen); });
}

unsigned int FPDFText_GetUnicode(FPDF_TEXTPAGE text_page, int index) {
  return guarded(0u, [&]() -> unsigned int {
    const TextPage* t = object_of<TextPage>(text_page);
    if (t == nullptr || index < 0) return 0;
    const std::u16string& text = with_all_text(*t).all_text;
    return static_cast<std::size_t>(index) < text.size() ? text[static_cast<std::size_t>(index)] : 0;
  });
}

FPDF_BOOL FPDFText_GetCharBox(FPDF_TEXTPAGE text_page, int index, double* left, double* right, double* bottom,
                              double* top) {
  return guarded(0, [&] {
    const TextPage* t = object_of<TextPage>(text_page);
    const LaidOutChar* c = source_char(t, index);
    if (c == nullptr || left == nullptr || right == nullptr || bottom == nullptr || top == nullptr) return 0;
    pdfium_box(*t, *c, left, right, bottom, top);
    return 1;
  });
}

double FPDFText_GetFontSize(FPDF_TEXTPAGE text_page, int index) {
  return guarded(0.0, [&] {
    const TextFont* font = font_of(object_of<TextPage>(text_page), index);
    return font == nullptr ? 0 : font->size;
  });
}

unsigned long FPDFText_GetFontInfo(FPDF_TEXTPAGE text_page, int index, void* buffer, unsigned long buflen, int* flags) {
  return guarded(0ul, [&]() -> unsigned long {
    const TextFont* font = font_of(object_of<TextPage>(text_page), index);
    if (font == nullptr) return 0;
    const unsigned long length = static_cast<unsigned long>(font->name.size()) + 1;
    if (buffer != nullptr && buflen >= length) std::copy_n(font->name.c_str(), length, static_cast<char*>(buffer));
    if (flags != nullptr) *flags = 0;  // Poppler does not tell the descriptor's flags
    return length;
  });
}

int VBPDFText_GetChars(FPDF_TEXTPAGE text_page, VBPDF_TEXTCHAR* buffer, int buflen) {
  return guarded(-1, [&] { return get_chars(text_page, buffer, buflen); });
}

}  // extern "C"
