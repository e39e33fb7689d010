// Page pictures of the document text (module host/documents): an RGBA
// picture encoded as a PNG file, and the page-image marker that carries the
// PNG inside the text:
//   "[IMAGE_PAGE:data:image/png;base64," BASE64 "]\n"
// BASE64 is RFC 4648's standard alphabet, padded, without line breaks; it
// never holds "]", so the first "]" after the start closes the marker.
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vellumbird {

inline constexpr std::string_view kPageImageMarkerStart = "[IMAGE_PAGE:data:image/png;base64,";

// `rgba` (width * height pixels of R, G, B, A bytes, lines top first) as a
// PNG file: 8-bit RGBA, the "up" filter on every line and libdeflate's
// fastest level, which keeps page pictures quick to make at a sensible size.
// Fails with the encoder's description for a size that does not match its
// pixels or a compression failure.
std::expected<std::string, std::string> encode_png(std::span<const std::uint8_t> rgba, int width, int height);

// Appends the page-image marker of `png` to `out`, its closing line feed
// included.
void append_page_image_marker(std::string& out, std::string_view png);

}  // namespace vellumbird
