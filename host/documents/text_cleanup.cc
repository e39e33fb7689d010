#include "host/documents/text_cleanup.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "host/common/unicode_text.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace vellumbird {
namespace {

// The word class of Unicode's regular-expression guidelines (letters and
// other alphabetic characters, marks, decimal digits, connector punctuation,
// the joiners), and White_Space (PCRE2's \s lacks U+0085 NEXT LINE).
#define VB_WORD "[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}]"
#define VB_SPACE "[\\s\\x{85}]"

// Every match holds a line feed, and what can surround it is bounded: a
// pass looks for a match only around each line feed, in a window from the
// character that may start a match before it to the character that may end
// one after it. So a pass costs little where lines are long or absent (the
// base64 of page pictures), and finds exactly the matches that a search over
// the whole text would.
enum class Around {
  kHyphen,  // W "-" LF (white space)* [a-z]
  kSpaces,  // C [ \t]* LF [ \t]* C
};

// A join: every match of `pattern` becomes its group 1, `separator` and its
// group 2.
struct Pass {
  std::string_view pattern;
  std::string_view separator;
  Around around;
};

constexpr Pass kJoinPasses[] = {
    {"(" VB_WORD ")-\\n" VB_SPACE "*([a-z])", "", Around::kHyphen},
    {"(?<end>[^.?!:;\\n])[ \\t]*\\n[ \\t]*(?<start>[a-z])", " ", Around::kSpaces},
    {"(?<end>[\\x{4e00}-\\x{9fa5}])[ \\t]*\\n[ \\t]*(?<start>[\\x{4e00}-\\x{9fa5}])", "", Around::kSpaces},
};

struct CodeFree {
  void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The first byte of the character that ends just before byte `i` (> 0).
std::size_t previous_char(const std::string& text, std::size_t i) {
  do --i;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80);
  return i;
}

// The byte after the character that starts at `i`, or the end.
std::size_t char_end(const std::string& text, std::size_t i) {
  if (i >= text.size()) return text.size();
  return i + next_scalar(std::string_view(text).substr(i)).bytes;
}

// The window of a match around the line feed at `lf`, never starting before
// `from`; nothing when no match can hold that line feed.
std::optional<std::pair<std::size_t, std::size_t>> window(const std::string& text, std::size_t lf, std::size_t from,
                                                          Around around) {
  std::size_t start;
  std::size_t end = lf + 1;
  if (around == Around::kHyphen) {
    if (lf < from + 2 || text[lf - 1] != '-') return std::nullopt;
    start = std::max(from, previous_char(text, lf - 1));
    while (end < text.size()) {  // a generous bound of the white space: White_Space and U+FEFF
      const DecodedScalar s = next_scalar(std::string_view(text).substr(end));
      if (!is_white_space(s.scalar)) break;
      end += s.bytes;
    }
  } else {
    std::size_t run = lf;
    while (run > from && is_blank(text[run - 1])) --run;
    start = run > from ? previous_char(text, run) : from;
    while (end < text.size() && is_blank(text[end])) ++end;
  }
  return std::pair{start, char_end(text, end)};
}

// One pass: left to right, each search resuming where the last match ended,
// so matches never overlap (and none is empty). The patterns are fixed: a
// failure is a fault of this file, thrown.
std::string join(const Pass& pass, const std::string& text) {
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  std::unique_ptr<pcre2_code, CodeFree> code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pass.pattern.data()),
                                                           pass.pattern.size(), PCRE2_UTF | PCRE2_UCP, &error,
                                                           &error_offset, nullptr));
  if (!code) throw std::logic_error("text clean-up pattern does not compile");
  pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);  // without JIT it still works, slower
  std::unique_ptr<pcre2_match_data, MatchDataFree> data(pcre2_match_data_create_from_pattern(code.get(), nullptr));

  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;  // text before this is in `out`
  std::size_t from = 0;    // no match starts before this
  for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', std::max(lf + 1, from))) {
    const auto range = window(text, lf, from, pass.around);
    if (!range) continue;
    // The subject ends with the window: every match holding this line feed
    // lies inside it, and no earlier line feed is left to match.
    const int rc =
        pcre2_match(code.get(), subject, range->second, range->first, PCRE2_NO_UTF_CHECK, data.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) continue;
    if (rc < 3) throw std::runtime_error("text clean-up failed");
    const PCRE2_SIZE* groups = pcre2_get_ovector_pointer(data.get());
    out.append(text, copied, groups[0] - copied);
    out.append(text, groups[2], groups[3] - groups[2]);
    out += pass.separator;
    out.append(text, groups[4], groups[5] - groups[4]);
    copied = from = groups[1];
  }
  out.append(text, copied);
  return out;
}

}  // namespace

std::string clean_up_pdf_text(std::string text) {
  // Passes 1 and 2 together: a "\r" that starts "\r\n" is dropped, any other
  // one becomes "\n".
  std::string::size_type write = 0;
  for (std::string::size_type read = 0; read < text.size(); ++read) {
    const char c = text[read];
    if (c != '\r') {
      text[write++] = c;
    } else if (read + 1 >= text.size() || text[read + 1] != '\n') {
      text[write++] = '\n';
    }
  }
  text.resize(write);
  for (const Pass& pass : kJoinPasses) text = join(pass, text);
  return text;
}

}  // namespace vellumbird
