/*
 * Decodes, checks, repairs, trims and encodes Unicode text. One classifier, sequence_length,
 * decides what is well-formed UTF-8, and its sign carries the verdict: a positive result may be
 * handed to decode, a negative one tells how many bytes to skip. Callers must pass it a non-empty
 * view, since it reads the first byte at once.
 */
#include "host/common/unicode_text.h"

#include <cstdint>

namespace vellumbird {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of `s`, or the length
// of its maximal ill-formed prefix negated (at least 1).
int sequence_length(std::string_view s) {
  const auto b0 = static_cast<std::uint8_t>(s[0]);
  if (b0 < 0x80) return 1;
  int need;
  // Narrowing the second byte is enough to refuse overlong three- and four-byte forms, surrogates
  // and values past U+10FFFF: E0 80 80 fails at its second byte, as does ED A0 80.
  std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i < need; ++i) {
    // Truncated input counts as ill-formed: E2 82 at the end gives -2, so utf8_lossy writes one
    // U+FFFD for the two bytes, not two.
    if (static_cast<std::size_t>(i) >= s.size()) return -i;
    const auto b = static_cast<std::uint8_t>(s[static_cast<std::size_t>(i)]);
    const bool ok = i == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    if (!ok) return -i;
  }
  return need;
}

// Decodes one well-formed sequence of `len` bytes.
char32_t decode(std::string_view s, int len) {
  const auto b = [&](int i) {
    return static_cast<char32_t>(static_cast<std::uint8_t>(s[static_cast<std::size_t>(i)]));
  };
  switch (len) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

}  // namespace

// The view must not be empty. The length is at least 1 even for a malformed start, so a caller
// that advances by it makes progress.
DecodedScalar next_scalar(std::string_view s) {
  const int len = sequence_length(s);
  if (len > 0) return {decode(s, len), static_cast<std::size_t>(len), true};
  return {0xFFFD, static_cast<std::size_t>(-len), false};
}

bool is_white_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  // Most text is valid: copy runs and only rebuild where something is wrong.
  std::size_t run_start = 0;
  while (i < bytes.size()) {
    const int len = sequence_length(bytes.substr(i));
    if (len > 0) {
      i += static_cast<std::size_t>(len);
      continue;
    }
    if (out.empty()) out.reserve(bytes.size() + 8);
    out.append(bytes.substr(run_start, i - run_start));
    out.append(kReplacement);
    i += static_cast<std::size_t>(-len);
    run_start = i;
  }
  // A replacement moves run_start past at least one byte, so 0 here means nothing was wrong and
  // the input can be copied whole.
  if (run_start == 0) return std::string(bytes);
  out.append(bytes.substr(run_start));
  return out;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // For é (C3 A9) cut at 1 byte, text[1] is a continuation byte, so end falls to 0 and the result
  // is empty rather than half a character.
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) --end;  // text[end] starts the next one
  return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text) {
  // Leading: decode forwards.
  while (!text.empty()) {
    const int len = sequence_length(text);
    if (len <= 0 || !is_white_space(decode(text, len))) break;
    text.remove_prefix(static_cast<std::size_t>(len));
  }
  // Trailing: step back to the start of the last sequence.
  while (!text.empty()) {
    // A sequence has at most 4 bytes, so stepping back stops there. The length check below then
    // demands that one sequence fills the rest exactly; a stray continuation byte ends the
    // trimming.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    const std::string_view last = text.substr(start);
    const int len = sequence_length(last);
    if (len <= 0 || static_cast<std::size_t>(len) != last.size() || !is_white_space(decode(last, len))) break;
    text.remove_suffix(last.size());
  }
  return text;
}

void append_utf8(std::string& out, char32_t c) {
  // Surrogates and values past the last code point have no UTF-8 form. U+20AC passes unchanged and
  // takes the three-byte branch: E2 82 AC.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {  // the common case, without a call
      ++i;
      continue;
    }
    const int len = sequence_length(bytes.substr(i));
    if (len < 0) return false;
    i += static_cast<std::size_t>(len);
  }
  return true;
}

std::optional<std::string> utf16_to_utf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit < 0xD800 || unit > 0xDFFF) {
      append_utf8(out, unit);
    } else if (unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, and the extra step skips the low half.
      // A half without its partner makes the whole conversion fail.
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace vellumbird
