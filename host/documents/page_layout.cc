#include "host/documents/page_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "host/common/unicode_text.h"

namespace vellumbird {
namespace {

// A gap wider than this many times the font size sets two words apart as
// cells of a table row; justified text stretches its spaces far less.
constexpr float kCellGap = 1.5f;
// Two cells of neighbouring rows are in one column when an edge of theirs
// lies this close (points).
constexpr float kAlign = 3.0f;
// Furniture sits within this share of the page height from its top or
// bottom edge, among the outermost lines there.
constexpr float kEdgeBand = 0.15f;
constexpr std::size_t kEdgeLines = 2;
// A word whose baseline lies this many times the font size from the one
// before stands on another line (a superscript rises less).
constexpr float kOtherLine = 0.75f;
// Lines shorter than this share of the page width may be the cells of a
// table that the engine reads column by column.
constexpr float kCellWidth = 0.35f;
constexpr std::size_t kCellWords = 4;
constexpr std::size_t kCellBytes = 48;
// A row of more cells than this is no table's (and would cost much to
// put together).
constexpr std::size_t kMaxCells = 32;

bool contains_any(std::string_view lower, std::initializer_list<std::string_view> parts) {
  return std::ranges::any_of(parts, [&](std::string_view p) { return lower.find(p) != std::string_view::npos; });
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The engine names fonts, and a name is all it tells of a font's kind for
// sure: the descriptor's flags are not always there (nor filled in).
bool is_fixed_pitch_font(std::string_view name) {
  const std::string lower = ascii_lower(name);
  return contains_any(lower, {"mono", "courier", "typewriter", "consol", "menlo", "inconsolata", "cmtt", "lmtt", "sftt",
                              "letter gothic", "lettergothic", "fixed", "sourcecode", "firacode"});
}

bool is_bold_font(std::string_view name) {
  const std::string lower = ascii_lower(name);
  return contains_any(lower, {"bold", "black", "heavy", "demi", "cmbx", "-bd", ",bd"});
}

// The median of `values`, which it reorders.
template <class T>
T median_in_place(std::vector<T>& values) {
  if (values.empty()) return T{};
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The most common value, rounded to `step`, weighted; 0 for none. `keyed`
// is room to work in, kept by a caller that asks for many.
float mode_of(const std::vector<std::pair<float, int>>& weighted, float step,
              std::vector<std::pair<long, long>>& keyed) {
  keyed.clear();
  keyed.reserve(weighted.size());
  for (const auto& [value, weight] : weighted) keyed.push_back({std::lround(value / step), weight});
  std::ranges::sort(keyed);
  long best = 0;
  long best_count = 0;
  for (std::size_t i = 0; i < keyed.size();) {
    long count = 0;
    std::size_t j = i;
    for (; j < keyed.size() && keyed[j].first == keyed[i].first; ++j) count += keyed[j].second;
    if (count > best_count) {
      best = keyed[i].first;
      best_count = count;
    }
    i = j;
  }
  return static_cast<float>(best) * step;
}

float mode_of(const std::vector<std::pair<float, int>>& weighted, float step) {
  std::vector<std::pair<long, long>> keyed;
  return mode_of(weighted, step, keyed);
}

// Builds lines from the characters, splitting at the engine's line breaks.
class LineBuilder {
 public:
  LineBuilder(const PdfPageChars& chars, float height) : height_(height) {
    for (const std::string& font : chars.fonts) {
      bold_fonts_.push_back(is_bold_font(font));
      fixed_fonts_.push_back(is_fixed_pitch_font(font));
    }
  }

  void add(const PdfTextChar& c) {
    if (c.code == U'\n' || c.code == U'\r') {
      finish();
      return;
    }
    if (is_white_space(c.code)) {
      space_ = true;
      return;
    }
    // A character without a box, or a damaged file's box that is no number,
    // keeps its character and stands where the glyph before it stood.
    const bool measured = c.has_box && std::isfinite(c.left) && std::isfinite(c.right) && std::isfinite(c.top) &&
                          std::isfinite(c.bottom) && std::abs(c.left) < 1e6 && std::abs(c.right) < 1e6 &&
                          std::abs(c.top) < 1e6 && std::abs(c.bottom) < 1e6;
    float left = last_.left, right = last_.right, top = last_.top, bottom = last_.bottom;
    if (measured) {
      left = static_cast<float>(std::min(c.left, c.right));
      right = static_cast<float>(std::max(c.left, c.right));
      top = height_ - static_cast<float>(std::max(c.top, c.bottom));
      bottom = height_ - static_cast<float>(std::min(c.top, c.bottom));
      last_ = {left, right, top, bottom};
    }
    const float size = c.font_size > 0 && c.font_size < 1e4 ? static_cast<float>(c.font_size) : bottom - top;
    if (!current_.words.empty() && (space_ || left - current_.words.back().right > kCellGap * size) &&
        std::abs(bottom - current_.words.back().baseline) > kOtherLine * size)
      finish();  // the engine's line holds words of several lines
    LayoutLine& line = current_;
    if (line.words.empty() || space_ || left - line.words.back().right > kCellGap * size) {
      line.words.push_back({static_cast<std::uint32_t>(line.text.size()), 0, left, right, bottom});
    }
    space_ = false;
    append_utf8(line.text, c.code);
    LayoutWord& word = line.words.back();
    word.end = static_cast<std::uint32_t>(line.text.size());
    word.left = std::min(word.left, left);
    word.right = std::max(word.right, right);
    bottoms_.push_back(bottom);
    tops_.push_back(top);
    widths_.push_back(right - left);
    sizes_.push_back({size, 1});
    if (c.font >= 0 && static_cast<std::size_t>(c.font) < bold_fonts_.size()) {
      bold_ += bold_fonts_[static_cast<std::size_t>(c.font)] ? 1 : 0;
      fixed_ += fixed_fonts_[static_cast<std::size_t>(c.font)] ? 1 : 0;
    }
  }

  std::vector<LayoutLine> take() {
    finish();
    return std::move(lines_);
  }

 private:
  void finish() {
    space_ = false;
    if (current_.words.empty()) return;
    LayoutLine& line = current_;
    line.left = line.words.front().left;
    line.right = line.words.front().right;
    for (const LayoutWord& w : line.words) {
      line.left = std::min(line.left, w.left);
      line.right = std::max(line.right, w.right);
    }
    line.top = *std::ranges::min_element(tops_);
    line.bottom = *std::ranges::max_element(bottoms_);
    line.baseline = median_in_place(bottoms_);
    line.size = mode_of(sizes_, 0.5f, keyed_sizes_);
    line.glyph_width = median_in_place(widths_);
    const std::size_t glyphs = bottoms_.size();
    line.bold = bold_ * 2 > glyphs;
    line.fixed_pitch = fixed_ * 2 > glyphs;
    lines_.push_back(std::move(line));
    current_ = {};
    bottoms_.clear();
    tops_.clear();
    widths_.clear();
    sizes_.clear();
    bold_ = fixed_ = 0;
  }

  struct Box {
    float left = 0, right = 0, top = 0, bottom = 0;
  };
  std::vector<bool> bold_fonts_, fixed_fonts_;  // by font index
  float height_;
  Box last_;
  LayoutLine current_;
  bool space_ = false;
  std::vector<float> bottoms_, tops_, widths_;
  std::vector<std::pair<float, int>> sizes_;
  std::vector<std::pair<long, long>> keyed_sizes_;
  std::size_t bold_ = 0, fixed_ = 0;
  std::vector<LayoutLine> lines_;
};

// --- furniture -------------------------------------------------------------------

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// A line's text with every run of digits as "#", lower-cased: running
// headers and footers that carry the page or chapter number compare equal.
std::string furniture_key(const LayoutLine& line) {
  std::string key;
  for (std::size_t i = 0; i < line.text.size(); ++i) {
    const char c = line.text[i];
    if (is_ascii_digit(c)) {
      if (key.empty() || key.back() != '#') key += '#';
    } else {
      key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return key;
}

bool is_roman_numeral(std::string_view s) {
  if (s.empty() || s.size() > 8) return false;
  return std::ranges::all_of(
      s, [](char c) { return std::string_view("ivxlcdmIVXLCDM").find(c) != std::string_view::npos; });
}

// A page number standing alone: "12", "- 12 -", "xii", "12 / 57",
// "Page 12", "Page 12 of 57".
bool is_page_number(const LayoutLine& line) {
  std::vector<std::string_view> words;
  for (const LayoutWord& w : line.words) words.emplace_back(line.text.data() + w.begin, w.end - w.begin);
  // Dashes around the number are decoration.
  const auto dash = [](std::string_view w) { return w == "-" || w == "\u2013" || w == "\u2014"; };
  while (!words.empty() && dash(words.front())) words.erase(words.begin());
  while (!words.empty() && dash(words.back())) words.pop_back();
  if (!words.empty() && ascii_lower(words.front()) == "page") words.erase(words.begin());
  const auto number = [](std::string_view w) {
    return (!w.empty() && w.size() <= 5 && std::ranges::all_of(w, is_ascii_digit)) || is_roman_numeral(w);
  };
  if (words.size() == 1) {
    std::string_view w = words[0];
    if (const std::size_t slash = w.find('/'); slash != std::string_view::npos)  // "12/57"
      return number(w.substr(0, slash)) && number(w.substr(slash + 1));
    return number(w);
  }
  if (words.size() == 3) return number(words[0]) && (words[1] == "/" || words[1] == "of") && number(words[2]);
  return false;
}

// The indices of the lines at the page's top and bottom edges that may be
// furniture: the outermost few, within the edge bands.
std::vector<std::size_t> edge_lines(const PageLayout& page) {
  std::vector<std::size_t> order(page.lines.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::sort(order, [&](std::size_t a, std::size_t b) { return page.lines[a].top < page.lines[b].top; });
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < std::min(kEdgeLines, order.size()); ++k) {
    if (page.lines[order[k]].bottom <= page.height * kEdgeBand) out.push_back(order[k]);
    const std::size_t from_bottom = order[order.size() - 1 - k];
    if (page.lines[from_bottom].top >= page.height * (1 - kEdgeBand)) out.push_back(from_bottom);
  }
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// --- blocks ----------------------------------------------------------------------

bool is_list_mark(std::string_view word) {
  static constexpr std::string_view kMarks[] = {"\u2022", "\u25E6", "\u25AA", "\u2023", "\u25CF", "\u25CB",
                                                "\u25A0", "\u25A1", "\u2013", "\u2014", "-",      "*"};
  if (std::ranges::find(kMarks, word) != std::end(kMarks)) return true;
  // "1." "12)" "(a)" "a)"
  std::string_view w = word;
  if (w.size() >= 2 && w.size() <= 4 && (w.back() == '.' || w.back() == ')')) {
    w.remove_suffix(1);
    if (w.starts_with('(')) w.remove_prefix(1);
    return !w.empty() && (std::ranges::all_of(w, is_ascii_digit) || (w.size() == 1 && w[0] >= 'a' && w[0] <= 'z'));
  }
  return false;
}

std::string_view first_word(const LayoutLine& line) {
  const LayoutWord& w = line.words.front();
  return std::string_view(line.text).substr(w.begin, w.end - w.begin);
}

// Whether a line's list mark starts it: a bullet glyph glued to the text
// counts too.
bool starts_list_item(const LayoutLine& line) {
  const std::string_view word = first_word(line);
  if (line.words.size() >= 2 && is_list_mark(word)) return true;
  return word.starts_with("\u2022") || word.starts_with("\u25CF") || word.starts_with("\u25AA");
}

char32_t last_char(std::string_view text) {
  char32_t last = 0;
  while (!text.empty()) {
    const DecodedScalar s = next_scalar(text);
    last = s.scalar;
    text.remove_prefix(s.bytes);
  }
  return last;
}

bool ends_sentence(const LayoutLine& line) {
  switch (last_char(line.text)) {
    case U'.':
    case U'!':
    case U'?':
    case U':':
    case U'\u3002':  // 。
    case U'\uFF01':  // ！
    case U'\uFF1F':  // ？
    case U'\uFF1A':  // ：
      return true;
    default:
      return false;
  }
}

bool starts_lowercase(const LayoutLine& line) {
  const char c = line.text.empty() ? '\0' : line.text.front();
  return c >= 'a' && c <= 'z';
}

// Whether two rows of a table share a column: a cell after the first whose
// left or right edge lines up with one of the other row's.
bool share_a_column(const LayoutLine& a, const LayoutLine& b) {
  // A table's row has a few cells; a line of thousands of words set far
  // apart (a damaged file) is looked at in its first ones only.
  constexpr std::size_t kLooked = 64;
  for (std::size_t i = 1; i < std::min(a.words.size(), kLooked); ++i)
    for (std::size_t j = 1; j < std::min(b.words.size(), kLooked); ++j)
      if (std::abs(a.words[i].left - b.words[j].left) <= kAlign ||
          std::abs(a.words[i].right - b.words[j].right) <= kAlign)
        return true;
  return false;
}

// The cells of a line: its words grouped where a wide gap parts them.
std::vector<std::pair<std::size_t, std::size_t>> cells_of(const LayoutLine& line) {
  std::vector<std::pair<std::size_t, std::size_t>> cells;
  for (std::size_t i = 0; i < line.words.size(); ++i) {
    if (i == 0 || line.words[i].left - line.words[i - 1].right > kCellGap * line.size) {
      cells.push_back({i, i + 1});
    } else {
      cells.back().second = i + 1;
    }
  }
  return cells;
}

std::string_view word_text(const LayoutLine& line, std::size_t i) {
  return std::string_view(line.text).substr(line.words[i].begin, line.words[i].end - line.words[i].begin);
}

std::string table_row_text(const LayoutLine& line) {
  std::string out;
  for (const auto& [first, last] : cells_of(line)) {
    if (!out.empty()) out += '\t';
    for (std::size_t i = first; i < last; ++i) {
      if (i > first) out += ' ';
      out += word_text(line, i);
    }
  }
  return out;
}

// Fixed-width text with its indent and gaps as spaces, counted in glyph
// widths from the block's left edge.
std::string fixed_pitch_text(const LayoutLine& line, float block_left) {
  const float unit = line.glyph_width > 0.5f ? line.glyph_width : line.size * 0.6f;
  const auto spaces = [&](float gap, int at_least) {
    const long n = std::lround(gap / unit);
    return std::string(static_cast<std::size_t>(std::clamp<long>(n, at_least, 200)), ' ');
  };
  std::string out = spaces(line.left - block_left, 0);
  for (std::size_t i = 0; i < line.words.size(); ++i) {
    if (i > 0) out += spaces(line.words[i].left - line.words[i - 1].right, 1);
    out += word_text(line, i);
  }
  return out;
}

enum class LineKind { kProse, kTable, kFixed };

// Whether a line could be one cell of a table that the engine reads column
// by column: short and of a few words. The lines of a column of text are
// longer, and the engine already reads such columns one after the other.
bool is_cell_like(const LayoutLine& line, float page_width) {
  return line.right - line.left < kCellWidth * page_width && line.words.size() <= kCellWords &&
         line.text.size() <= kCellBytes;
}

// Appends `line`'s words to `row`, in order from left to right.
void merge_into(LayoutLine& row, const LayoutLine& line) {
  const auto offset = static_cast<std::uint32_t>(row.text.size());
  row.text += line.text;
  for (LayoutWord w : line.words) {
    w.begin += offset;
    w.end += offset;
    row.words.push_back(w);
  }
  std::ranges::sort(row.words, [](const LayoutWord& a, const LayoutWord& b) { return a.left < b.left; });
  row.left = std::min(row.left, line.left);
  row.right = std::max(row.right, line.right);
  row.top = std::min(row.top, line.top);
  row.bottom = std::max(row.bottom, line.bottom);
  row.bold = row.bold && line.bold;
  row.fixed_pitch = row.fixed_pitch && line.fixed_pitch;
}

// The engine may read a table column by column, each cell a line of its
// own. Short lines of a few words that stand side by side on one baseline
// are put back together as a row, where the row's first cell stood in the
// engine's order, when at least two such rows follow each other down the
// page and share a column (two columns of text, whose lines are long, are
// left as the engine read them).
void put_table_rows_together(std::vector<LayoutLine>& lines, float width) {
  std::vector<std::size_t> cells;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (is_cell_like(lines[i], width)) cells.push_back(i);
  std::ranges::stable_sort(cells, [&](std::size_t a, std::size_t b) { return lines[a].baseline < lines[b].baseline; });
  struct Row {
    std::vector<std::size_t> members;  // indices into `lines`, engine order
    LayoutLine merged;
  };
  std::vector<Row> rows;
  for (std::size_t k = 0; k < cells.size();) {
    std::size_t end = k + 1;
    const LayoutLine& first = lines[cells[k]];
    while (end < cells.size() && lines[cells[end]].baseline - first.baseline <= 0.5f * kOtherLine * first.size) ++end;
    if (end - k >= 2 && end - k <= kMaxCells) {
      Row row;
      row.members.assign(cells.begin() + static_cast<std::ptrdiff_t>(k),
                         cells.begin() + static_cast<std::ptrdiff_t>(end));
      std::ranges::sort(row.members);
      // Cells side by side: no two overlap.
      std::vector<std::size_t> by_left = row.members;
      std::ranges::sort(by_left, [&](std::size_t a, std::size_t b) { return lines[a].left < lines[b].left; });
      bool apart = true;
      for (std::size_t m = 1; m < by_left.size(); ++m)
        apart = apart && lines[by_left[m]].left >= lines[by_left[m - 1]].right;
      if (apart) {
        row.merged = lines[row.members.front()];
        for (std::size_t m = 1; m < row.members.size(); ++m) merge_into(row.merged, lines[row.members[m]]);
        rows.push_back(std::move(row));
      }
    }
    k = end;
  }
  // Rows in a chain down the page, each near the one above and sharing a
  // column with it, make a table.
  std::vector<bool> table(rows.size(), false);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const LayoutLine& above = rows[r - 1].merged;
    const LayoutLine& row = rows[r].merged;
    if (row.baseline - above.baseline <= 3 * std::max(above.size, row.size) && share_a_column(above, row))
      table[r - 1] = table[r] = true;
  }
  std::vector<bool> gone(lines.size(), false);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (!table[r]) continue;
    lines[rows[r].members.front()] = std::move(rows[r].merged);
    for (std::size_t m = 1; m < rows[r].members.size(); ++m) gone[rows[r].members[m]] = true;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!gone[i]) {
      if (kept != i) lines[kept] = std::move(lines[i]);
      ++kept;
    }
  lines.resize(kept);
}

}  // namespace

PageLayout page_layout(const PdfPageChars& chars, float width, float height) {
  LineBuilder builder(chars, height);
  for (const PdfTextChar& c : chars.chars) builder.add(c);
  PageLayout page{width, height, builder.take()};
  put_table_rows_together(page.lines, width);
  // A page's layout is kept until every page is read (furniture is told
  // across pages): its lines give back what growing them reserved beyond
  // their size, a fifth of what reading a long document holds.
  for (LayoutLine& line : page.lines) {
    line.text.shrink_to_fit();
    line.words.shrink_to_fit();
  }
  page.lines.shrink_to_fit();
  return page;
}

std::string line_text(const LayoutLine& line) {
  std::string out;
  for (std::size_t i = 0; i < line.words.size(); ++i) {
    if (i > 0) out += ' ';
    out += word_text(line, i);
  }
  return out;
}

void mark_page_furniture(const std::vector<PageLayout*>& pages) {
  struct Seen {
    std::size_t page;
    std::size_t line;
    float top;
  };
  // Running headers and footers are set no larger than the text; a
  // chapter's heading that stands at the same place on its first page as
  // another chapter's does on its own is larger.
  std::vector<std::pair<float, int>> sizes;
  for (const PageLayout* page : pages)
    if (page != nullptr)
      for (const LayoutLine& line : page->lines) sizes.push_back({line.size, static_cast<int>(line.text.size())});
  const float text_size = mode_of(sizes, 0.5f);
  std::unordered_map<std::string, std::vector<Seen>> repeated;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    PageLayout* page = pages[p];
    if (page == nullptr || page->lines.empty()) continue;
    const std::vector<std::size_t> edges = edge_lines(*page);
    for (std::size_t index : edges) {
      const LayoutLine& line = page->lines[index];
      if (line.size > text_size + 0.5f) continue;
      const bool top = line.bottom <= page->height * kEdgeBand;
      repeated[(top ? "T" : "B") + furniture_key(line)].push_back({p, index, line.top});
    }
    // A lone page number at the very top or bottom of its page.
    if (!edges.empty()) {
      for (std::size_t index : {edges.front(), edges.back()}) {
        LayoutLine& line = page->lines[index];
        const bool outermost = std::ranges::none_of(page->lines, [&](const LayoutLine& other) {
          return &other != &line &&
                 (line.bottom <= page->height * kEdgeBand ? other.top < line.top - 1 : other.top > line.top + 1);
        });
        if (outermost && is_page_number(line)) line.furniture = true;
      }
    }
  }
  // A line that stands at the same height on two pages or more repeats:
  // furniture (a chapter's running header may cover only two pages).
  const std::size_t enough = 2;
  for (auto& [key, seen] : repeated) {
    if (seen.size() < enough) continue;
    std::vector<std::pair<float, int>> heights;
    for (const Seen& s : seen) heights.push_back({s.top, 1});
    const float usual = mode_of(heights, 2.0f);
    std::vector<const Seen*> there;
    for (const Seen& s : seen)
      if (std::abs(s.top - usual) <= 4.0f) there.push_back(&s);
    if (there.size() < enough) continue;
    for (const Seen* s : there) pages[s->page]->lines[s->line].furniture = true;
  }
}

BodyText body_text(const std::vector<PageLayout*>& pages) {
  std::vector<std::pair<float, int>> sizes;
  for (const PageLayout* page : pages) {
    if (page == nullptr) continue;
    for (const LayoutLine& line : page->lines)
      if (!line.furniture && !line.fixed_pitch) sizes.push_back({line.size, static_cast<int>(line.text.size())});
  }
  BodyText body;
  body.size = mode_of(sizes, 0.5f);
  std::vector<std::pair<float, int>> steps;
  for (const PageLayout* page : pages) {
    if (page == nullptr) continue;
    for (std::size_t i = 1; i < page->lines.size(); ++i) {
      const LayoutLine& a = page->lines[i - 1];
      const LayoutLine& b = page->lines[i];
      const float step = b.baseline - a.baseline;
      if (std::abs(a.size - body.size) < 0.5f && std::abs(b.size - body.size) < 0.5f && step > 0.8f * body.size &&
          step < 3 * body.size)
        steps.push_back({step, 1});
    }
  }
  body.leading = steps.empty() ? 1.2f * body.size : mode_of(steps, 0.25f);
  return body;
}

std::vector<TextBlock> page_blocks(const PageLayout& page, const BodyText& body) {
  std::vector<const LayoutLine*> lines;
  for (const LayoutLine& line : page.lines)
    if (!line.furniture) lines.push_back(&line);
  const std::size_t n = lines.size();

  const float body_size = body.size > 0 ? body.size : 10.0f;
  // The usual distance of two lines' baselines at `a`'s and `b`'s size.
  const auto usual_step = [&](const LayoutLine& a, const LayoutLine& b) {
    const float size = std::max(a.size, b.size);
    const float leading = body.leading > 0 ? body.leading * size / body_size : 1.2f * size;
    return std::max(leading, size);
  };

  std::vector<LineKind> kinds(n, LineKind::kProse);
  for (std::size_t i = 0; i < n; ++i) {
    if (lines[i]->fixed_pitch) {
      // A lone line mostly in a fixed-width font that goes on a paragraph
      // at its margin and spacing (an address, a name of code) is prose.
      const bool alone = (i == 0 || !lines[i - 1]->fixed_pitch) && (i + 1 >= n || !lines[i + 1]->fixed_pitch);
      const bool in_paragraph =
          i > 0 && std::abs(lines[i]->left - lines[i - 1]->left) < 0.8f * lines[i]->size &&
          lines[i]->baseline - lines[i - 1]->baseline > 0 &&
          lines[i]->baseline - lines[i - 1]->baseline <= 1.3f * usual_step(*lines[i - 1], *lines[i]) &&
          !ends_sentence(*lines[i - 1]);
      if (!(alone && in_paragraph)) kinds[i] = LineKind::kFixed;
      continue;
    }
    const auto row = [&](std::size_t j) { return !lines[j]->fixed_pitch && cells_of(*lines[j]).size() >= 2; };
    if (!row(i)) continue;
    if ((i > 0 && row(i - 1) && share_a_column(*lines[i - 1], *lines[i])) ||
        (i + 1 < n && row(i + 1) && share_a_column(*lines[i], *lines[i + 1])))
      kinds[i] = LineKind::kTable;
  }

  const auto size_changes = [&](const LayoutLine& a, const LayoutLine& b) {
    return std::abs(a.size - b.size) > std::max(0.5f, 0.08f * body_size);
  };
  std::vector<TextBlock> blocks;
  std::vector<const LayoutLine*> members;  // the current block's lines
  LineKind kind = LineKind::kProse;
  float block_right = 0;
  const auto close_block = [&] {
    if (members.empty()) return;
    TextBlock block;
    const LayoutLine& first = *members.front();
    const LayoutLine& last = *members.back();
    if (kind == LineKind::kProse) {
      const bool large = std::ranges::all_of(members, [&](const LayoutLine* l) { return l->size > body_size * 1.15f; });
      const bool bold = std::ranges::all_of(members, [&](const LayoutLine* l) { return l->bold; });
      block.kind = (large || (bold && members.size() <= 2)) ? TextBlock::Kind::kHeading : TextBlock::Kind::kParagraph;
      for (const LayoutLine* l : members) {
        if (!block.text.empty()) block.text += '\n';
        block.text += line_text(*l);
      }
      block.opens_paragraph = starts_list_item(first);
      block.closes_paragraph =
          ends_sentence(last) && last.right < block_right - std::max(3 * last.size, 0.1f * (block_right - first.left));
    } else {
      block.kind = TextBlock::Kind::kVerbatim;
      float left = first.left;
      for (const LayoutLine* l : members) left = std::min(left, l->left);
      const LayoutLine* previous = nullptr;
      for (const LayoutLine* l : members) {
        if (previous != nullptr) {
          block.text += '\n';
          // An empty line of a listing: its lines stand a line apart more.
          if (l->baseline - previous->baseline > 1.6f * usual_step(*previous, *l)) block.text += '\n';
        }
        block.text += kind == LineKind::kFixed ? fixed_pitch_text(*l, left) : table_row_text(*l);
        previous = l;
      }
    }
    blocks.push_back(std::move(block));
    members.clear();
  };

  for (std::size_t i = 0; i < n; ++i) {
    const LayoutLine& line = *lines[i];
    bool split = members.empty() || kinds[i] != kind;
    if (!split && kind == LineKind::kProse) {
      const LayoutLine& above = *members.back();
      const float step = line.baseline - above.baseline;
      const float reach = std::max({block_right, above.right, line.right});
      const LayoutLine& bold = above.bold ? above : line;
      if (size_changes(above, line) ||
          (above.bold != line.bold && bold.right - bold.left < 0.7f * (reach - std::min(above.left, line.left)))) {
        split = true;  // a heading begins or ends: a change of size, or a short line in bold
      } else if (step < -0.5f * line.size || step > 3 * usual_step(above, line) + line.size) {
        // Another column or block of the page: only a finished sentence ends
        // the paragraph there.
        split = ends_sentence(above) && !starts_lowercase(line);
      } else if (step > 1.3f * usual_step(above, line)) {
        split = true;  // more space between the lines
      } else if (starts_list_item(line)) {
        split = true;
      } else if (!starts_list_item(*members.front()) &&
                 (ends_sentence(above) || above.right < reach - 3 * above.size) &&
                 line.left > above.left + 0.8f * line.size && line.left < above.left + 8 * line.size &&
                 (i + 1 >= n || kinds[i + 1] != LineKind::kProse ||
                  lines[i + 1]->left < line.left - 0.8f * line.size)) {
        // The first line of a paragraph is indented, the next is not, and the
        // line before ended one (a hanging indent goes on mid-sentence).
        split = true;
      } else if (ends_sentence(above) && !starts_lowercase(line) &&
                 above.right < reach - std::max(3 * above.size, 0.1f * (reach - above.left))) {
        split = true;  // a short line ends the paragraph before
      }
    } else if (!split) {
      split = line.baseline - members.back()->baseline > 3 * usual_step(*members.back(), line) ||
              line.baseline < members.back()->baseline - 0.5f * line.size;
    }
    if (split) {
      close_block();
      kind = kinds[i];
      block_right = 0;
    }
    members.push_back(&line);
    block_right = std::max(block_right, line.right);
  }
  close_block();
  // An indented first line opens a paragraph at the top of the page.
  if (!blocks.empty() && blocks.front().kind == TextBlock::Kind::kParagraph && n >= 2 && kinds[0] == kinds[1] &&
      lines[0]->left > lines[1]->left + 0.8f * lines[0]->size)
    blocks.front().opens_paragraph = true;
  return blocks;
}

}  // namespace vellumbird
