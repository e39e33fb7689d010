// The layout of a PDF's text as a reader sees it (module host/documents):
// lines measured from the engine's characters, the running headers, footers
// and page numbers that repeat across pages (page furniture), and blocks of
// lines: paragraphs and headings, which the document text separates by a
// blank line, and verbatim blocks (tables of aligned columns, text set in a
// fixed-width font) whose line breaks it keeps.
//
// Pure functions over plain values; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/documents/pdf_engine.h"

namespace vellumbird {

// A run of characters without a space between them, as a byte range of its
// line's text and its horizontal extent in points.
struct LayoutWord {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  float left = 0;
  float right = 0;
  float baseline = 0;  // the bottom of its first glyph
};

// One line of a page. Vertical positions are measured down from the page's
// top edge, horizontal ones right from its left edge, in points; glyphs
// outside the page's box keep their positions there.
struct LayoutLine {
  std::string text;  // the words' characters, UTF-8, without separators
  std::vector<LayoutWord> words;
  float left = 0, right = 0, top = 0, bottom = 0;
  float baseline = 0;     // the median bottom of its glyphs
  float size = 0;         // the font size of most of its glyphs
  float glyph_width = 0;  // the median width of its glyphs
  bool bold = false;      // most of its glyphs in a bold face
  bool fixed_pitch = false;
  bool furniture = false;  // a running header or footer, or a page number
};

struct PageLayout {
  float width = 0;
  float height = 0;
  std::vector<LayoutLine> lines;  // in the engine's reading order
};

// The lines of one page from its characters (PdfTextPage::chars). Every
// character that is not white space lands in exactly one line. A line of the
// engine whose words stand at different heights is parted; the cells of a
// table that the engine gives column by column are put back in rows.
PageLayout page_layout(const PdfPageChars& chars, float width, float height);

// A line's words joined by one space: how a paragraph's line reads.
std::string line_text(const LayoutLine& line);

// Marks the lines of `pages` (in page order; null for a page without text)
// that are page furniture: lines at the top or bottom of their page that
// repeat at the same height on several pages (any number in them may
// change), and lone page numbers at the top or bottom edge.
void mark_page_furniture(const std::vector<PageLayout*>& pages);

// The measures of the document's body text: its most common font size and
// the most common distance between the baselines of its lines.
struct BodyText {
  float size = 0;
  float leading = 0;
};
BodyText body_text(const std::vector<PageLayout*>& pages);

struct TextBlock {
  enum class Kind { kParagraph, kHeading, kVerbatim };
  Kind kind = Kind::kParagraph;
  // Paragraphs and headings: their lines joined by "\n". Verbatim blocks:
  // one line of text per line, table cells separated by a tab, the indents
  // and gaps of fixed-width text given back as spaces.
  std::string text;
  bool opens_paragraph = false;   // its first line starts a paragraph for sure (indent, list mark)
  bool closes_paragraph = false;  // its last line ends one for sure (short, at a sentence end)
};

// The blocks of one page, leaving out its furniture.
std::vector<TextBlock> page_blocks(const PageLayout& page, const BodyText& body);

}  // namespace vellumbird
