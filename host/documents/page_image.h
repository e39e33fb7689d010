// Page pictures of the document text (module host/documents): an RGBA
// picture encoded as a PNG file, and the page-image marker that stands in the
// text for a page without text:
//   "[IMAGE_PAGE:" PAGE "]\n"
// PAGE is the page's number from 1 in decimal digits. The picture itself is
// drawn only when it is asked for (page_pictures.h), so loading a scan of
// thousands of pages costs a few bytes a page. Readers of the text also take
// the older form that carried the picture inline,
// "[IMAGE_PAGE:data:image/png;base64," BASE64 "]", still found in stored
// documents. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vellumbird {

inline constexpr std::string_view kPageImageMarkerStart = "[IMAGE_PAGE:";

// `rgba` (width * height pixels of R, G, B, A bytes, lines top first) as a
// PNG file: 8-bit RGBA, the "up" filter on every line and libdeflate's
// fastest level, which keeps page pictures quick to make at a sensible size.
// Fails with the encoder's description for a size that does not match its
// pixels or a compression failure.
std::expected<std::string, std::string> encode_png(std::span<const std::uint8_t> rgba, int width, int height);

// Appends the page-image marker of page `page` (from 1) to `out`, its closing
// line feed included.
void append_page_image_marker(std::string& out, int page);

// `bytes` in standard base64 (RFC 4648, padded, no line breaks), appended to
// `out`.
void append_base64(std::string& out, std::string_view bytes);

}  // namespace vellumbird
