// Decoding of a response body into text in the character set its
// Content-Type names, for the failure text of a non-success answer, and
// the bound on how much text from the service a failure text shows.
//
// The rules are those of the WHATWG Encoding Standard as web clients apply
// them: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE) decides first; then the
// `charset` parameter, looked up among the standard's labels (ASCII case and
// surrounding white space ignored, "iso-8859-1" and "us-ascii" meaning
// windows-1252); UTF-8 when there is no parameter or the label is unknown.
// Malformed bytes become U+FFFD.
// Pure functions (the legacy multi-byte encodings go through iconv, which
// keeps no state between calls); thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vellumbird::ai {

// The `charset` parameter of a Content-Type value, unquoted; none when the
// value has no such parameter.
std::optional<std::string> content_type_charset(std::string_view content_type);

// The standard's name of the encoding a label stands for ("windows-1252" for
// "Latin1"), or none for an unknown label.
std::optional<std::string_view> encoding_for_label(std::string_view label);

// `body` as UTF-8 text, decoded as described above.
std::string decode_body_text(std::string_view body, std::string_view content_type);

// Text from the service shown in a failure text: enough to read the
// service's message, bounded so that a service echoing a whole document
// back does not flood the window.
inline constexpr std::size_t kMaxShownText = 4 * 1024;

// `text` (malformed UTF-8 becoming U+FFFD) cut on a character boundary to at
// most `max_bytes` bytes, with "…" appended when something was cut.
std::string shown_text(std::string_view text, std::size_t max_bytes = kMaxShownText);

}  // namespace vellumbird::ai
