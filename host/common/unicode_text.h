// Unicode helpers shared by the host: decoding UTF-8 leniently, turning bytes
// from outside into text, and trimming white space the way the whole program
// does.
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumbird {

// True for the Unicode White_Space code points, and for U+FEFF (which the
// program trims as white space too).
bool is_white_space(char32_t c);

// `bytes` as UTF-8 text: every maximal ill-formed subsequence becomes one
// U+FFFD, as the Unicode standard recommends. Valid input comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

// The longest start of `text` (valid UTF-8) of at most `max_bytes` bytes
// that does not end inside a character.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

// `text` (valid UTF-8) without white space at either end.
std::string_view trim_white_space(std::string_view text);

// Appends `c` to `out` as UTF-8 (a surrogate or a value past U+10FFFF as U+FFFD).
void append_utf8(std::string& out, char32_t c);

struct DecodedScalar {
  char32_t scalar;    // U+FFFD for an ill-formed sequence
  std::size_t bytes;  // bytes taken from the input (at least 1)
  bool well_formed;
};

// True when `bytes` is well-formed UTF-8 (U+0000 included).
bool is_valid_utf8(std::string_view bytes);

// `units` (UTF-16) as UTF-8, or nothing when it holds an unpaired surrogate.
std::optional<std::string> utf16_to_utf8(std::u16string_view units);

// The scalar value at the start of `s` (not empty). A maximal ill-formed
// subsequence reads as one U+FFFD, like utf8_lossy.
DecodedScalar next_scalar(std::string_view s);

}  // namespace vellumbird
