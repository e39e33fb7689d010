/*
 * Writes a JSON string literal straight into the caller's buffer. Invalid UTF-8 goes through the
 * serializer instead, so its replacement matches to_json_text; valid text is scanned bytewise, and
 * stretches that need no escape are appended whole.
 */
#include "host/common/json_text.h"

#include <array>
#include <cstdio>

#include "host/common/unicode_text.h"

namespace vellumbird {

void append_json_string(std::string& out, std::string_view text) {
  // The serializer's own replacement of invalid UTF-8 is not worth copying.
  if (!is_valid_utf8(text)) {
    out += to_json_text(nlohmann::json(std::string(text)));
    return;
  }
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up pass here, which leaves multi-byte characters intact. For a"b the quote
    // at index 1 flushes a, writes its escape and sets run to 2, so the append after the loop adds
    // b.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default: {
        std::array<char, 7> escape{};
        std::snprintf(escape.data(), escape.size(), "\\u%04x", c);
        out.append(escape.data(), 6);
      }
    }
  }
  out.append(text.substr(run));
  out.push_back('"');
}

}  // namespace vellumbird
