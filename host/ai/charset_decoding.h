// Decoding of a response body into text in the character set its
// Content-Type names, for the failure text of a non-success answer.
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

}  // namespace vellumbird::ai
