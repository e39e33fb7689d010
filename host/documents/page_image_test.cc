#include "host/documents/page_image.h"

#include <glib.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixtures/pdf/decoded_png.h"

namespace vellumbird {
namespace {

TEST(EncodePng, RoundTripsThroughLibpngAtEverySmallSize) {
  std::mt19937 random(7);
  for (int width = 1; width <= 5; ++width) {
    for (int height = 1; height <= 4; ++height) {
      std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
      for (auto& b : rgba) b = static_cast<std::uint8_t>(random());
      const auto png = encode_png(rgba, width, height);
      ASSERT_TRUE(png.has_value()) << png.error();
      const DecodedPng decoded = decode_png(*png);
      EXPECT_EQ(decoded.width, width);
      EXPECT_EQ(decoded.height, height);
      EXPECT_EQ(decoded.rgba, rgba) << width << "x" << height;
    }
  }
}

TEST(EncodePng, RefusesPixelsThatDoNotMatchTheSize) {
  const std::vector<std::uint8_t> rgba(12);
  EXPECT_FALSE(encode_png(rgba, 2, 2).has_value());
  EXPECT_FALSE(encode_png(rgba, 0, 3).has_value());
  EXPECT_TRUE(encode_png(rgba, 3, 1).has_value());
}

TEST(PageImageMarker, CarriesThePngAsOneLineOfStandardBase64) {
  // Bytes that use "+" and "/" and need padding.
  for (const std::string& png :
       {std::string("\xFB\xEF\xFF", 3), std::string("\xFB\xEF", 2), std::string("\xFB", 1), std::string()}) {
    std::string text = "before\n";
    append_page_image_marker(text, png);
    ASSERT_TRUE(text.starts_with(std::string("before\n") + std::string(kPageImageMarkerStart)));
    ASSERT_TRUE(text.ends_with("]\n"));
    const std::string base64 =
        text.substr(7 + kPageImageMarkerStart.size(), text.size() - 9 - kPageImageMarkerStart.size());
    EXPECT_EQ(base64.find_first_of("\n]"), std::string::npos);
    EXPECT_EQ(base64.size() % 4, 0u);
    gsize length = 0;
    guchar* bytes = g_base64_decode(base64.c_str(), &length);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), length), png);
    g_free(bytes);
  }
  std::string text;
  append_page_image_marker(text, "\xFB\xEF\xFF");
  EXPECT_EQ(text, "[IMAGE_PAGE:data:image/png;base64,++//]\n");
}

}  // namespace
}  // namespace vellumbird
