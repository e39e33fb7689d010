#include "host/documents/page_image.h"

#include <glib.h>
#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vellumbird {
namespace {

void append_u32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>((v >> 16) & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

// A chunk: length, type, data, CRC of type and data.
void append_chunk(std::string& out, std::string_view type, std::string_view data) {
  append_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out += type;
  out += data;
  const std::uint32_t crc = libdeflate_crc32(0, out.data() + start, out.size() - start);
  append_u32(out, static_cast<std::uint32_t>(crc));
}

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const noexcept { libdeflate_free_compressor(c); }
};

}  // namespace

std::expected<std::string, std::string> encode_png(std::span<const std::uint8_t> rgba, int width, int height) {
  if (width <= 0 || height <= 0 || width > 0x7FFFFFFF / 4 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return std::unexpected("PNG encoding failed: the picture's size does not match its pixels");
  const std::size_t line = static_cast<std::size_t>(width) * 4;

  std::string png("\x89PNG\r\n\x1A\n", 8);
  std::string header;
  append_u32(header, static_cast<std::uint32_t>(width));
  append_u32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, adaptive filters, no interlace
  append_chunk(png, "IHDR", header);

  // The "up" filter (each byte minus the byte above) turns runs of equal
  // lines, and the constant alpha, into zeros; libdeflate's level 1 is about
  // twice as fast as zlib's and makes smaller files.
  std::string filtered((line + 1) * static_cast<std::size_t>(height), '\0');
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* current = rgba.data() + static_cast<std::size_t>(y) * line;
    auto* out = reinterpret_cast<std::uint8_t*>(filtered.data()) + (line + 1) * static_cast<std::size_t>(y);
    *out++ = 2;  // "up"
    if (y == 0) {
      std::copy(current, current + line, out);
    } else {
      const std::uint8_t* above = current - line;
      for (std::size_t i = 0; i < line; ++i) out[i] = static_cast<std::uint8_t>(current[i] - above[i]);
    }
  }
  std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(1));
  if (!compressor) return std::unexpected("PNG encoding failed: out of memory");
  std::string idat(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()), '\0');
  const std::size_t written =
      libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(), idat.data(), idat.size());
  if (written == 0) return std::unexpected("PNG encoding failed: the compressed data did not fit");
  idat.resize(written);

  // Chunks of at most 2^31 - 1 bytes, as PNG allows.
  constexpr std::size_t kMaxChunk = 0x7FFFFFFF;
  for (std::size_t at = 0; at < idat.size(); at += kMaxChunk)
    append_chunk(png, "IDAT", std::string_view(idat).substr(at, kMaxChunk));
  append_chunk(png, "IEND", {});
  return png;
}

void append_page_image_marker(std::string& out, int page) {
  out += kPageImageMarkerStart;
  out += std::to_string(page);
  out += "]\n";
}

void append_base64(std::string& out, std::string_view bytes) {
  // GLib's encoder: the standard alphabet with padding, and no line breaks
  // when asked for none. It writes straight into the text.
  const std::size_t at = out.size();
  out.resize(at + (bytes.size() / 3 + 1) * 4 + 4);
  gint state = 0;
  gint save = 0;
  auto* dest = reinterpret_cast<gchar*>(out.data() + at);
  gsize written =
      g_base64_encode_step(reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), FALSE, dest, &state, &save);
  written += g_base64_encode_close(FALSE, dest + written, &state, &save);
  out.resize(at + written);
}

}  // namespace vellumbird
