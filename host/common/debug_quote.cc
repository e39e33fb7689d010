/*
 * Turns UTF-8 bytes into a quoted, escaped literal in one pass from front to back. A step decodes
 * one character, picks its escape or copies its bytes, and moves past it; a malformed byte
 * advances the pass by one, so the loop ends on arbitrary input. Empty text gives just the two
 * quotes.
 */
#include "host/common/debug_quote.h"

#include <cstdint>
#include <cstdio>

#include <glib.h>

namespace vellumbird {

std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // GLib refuses an embedded NUL as a character; it is one here.
    gunichar c = *p == '\0' ? 0 : g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out += "\xEF\xBF\xBD";  // U+FFFD for a malformed byte
      ++p;
      continue;
    }
    const char* next = c == 0 ? p + 1 : g_utf8_next_char(p);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          out.append(p, next);
        }
    }
    p = next;
  }
  out += '"';
  return out;
}

}  // namespace vellumbird
