/*
 * Checks the helpers that turn page pixels into PNG, base64 and marker text. PNG output is judged
 * by decoding it and comparing pixels, the text helpers by their exact output or its length.
 */
#include "host/documents/page_image.h"

#include <glib.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixtures/pdf/decoded_png.h"

namespace vellumbird {
namespace {

TEST(EncodePng, RoundTripsThroughLibpngAtEverySmallSize) {
  // The fixed seed gives the same bytes on each run, so a failing size can be reproduced.
  std::mt19937 random(7);
  for (int width = 1; width <= 5; ++width) {
    for (int height = 1; height <= 4; ++height) {
      std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
      for (auto& b : rgba) b = static_cast<std::uint8_t>(random());
      const auto png = encode_png(rgba, width, height);
      // Stops the test here on failure, since the next step dereferences the result.
      ASSERT_TRUE(png.has_value()) << png.error();
      const DecodedPng decoded = decode_png(*png);
      EXPECT_EQ(decoded.width, width);
      EXPECT_EQ(decoded.height, height);
      EXPECT_EQ(decoded.rgba, rgba) << width << "x" << height;
    }
  }
}

TEST(EncodePng, RefusesPixelsThatDoNotMatchTheSize) {
  // Twelve bytes are three RGBA pixels: 2x2 would need 16 and 0x3 none, while 3x1 needs exactly
  // 12.
  const std::vector<std::uint8_t> rgba(12);
  EXPECT_FALSE(encode_png(rgba, 2, 2).has_value());
  EXPECT_FALSE(encode_png(rgba, 0, 3).has_value());
  EXPECT_TRUE(encode_png(rgba, 3, 1).has_value());
}

TEST(PageImageMarker, NamesThePageInDecimal) {
  std::string text = "before\n";
  append_page_image_marker(text, 12);
  append_page_image_marker(text, 1);
  EXPECT_EQ(text, "before\n[IMAGE_PAGE:12]\n[IMAGE_PAGE:1]\n");
}

TEST(Base64, IsOneLineOfTheStandardPaddedAlphabet) {
  // Bytes that use "+" and "/" and need every kind of padding.
  const std::pair<std::string, const char*> cases[] = {
      {std::string("\xFB\xEF\xFF", 3), "++//"},
      {std::string("\xFB\xEF", 2), "++8="},
      {std::string("\xFB", 1), "+w=="},
      {std::string(), ""},
  };
  for (const auto& [bytes, base64] : cases) {
    // Starting from "x" shows that the output is appended and earlier text kept.
    std::string out = "x";
    append_base64(out, bytes);
    EXPECT_EQ(out, std::string("x") + base64);
  }
  // A long run stays on one line.
  std::string long_run;
  append_base64(long_run, std::string(3000, '\x7F'));
  // 3000 bytes make 1000 groups of three, each four characters, with no padding.
  EXPECT_EQ(long_run.size(), 4000u);
  EXPECT_EQ(long_run.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace vellumbird
