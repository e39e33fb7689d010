/*
 * Holds append_json_string to the serializer's output, byte for byte, over plain, escaped and
 * malformed text.
 */
#include "host/common/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumbird {
namespace {

std::string appended(std::string_view text) {
  // The existing content shows that the function appends and leaves what is already in the buffer.
  std::string out = "prefix:";
  append_json_string(out, text);
  return out;
}

TEST(AppendJsonString, SameBytesAsTheSerializer) {
  std::vector<std::string> texts = {
      "",
      "plain",
      "quote \" backslash \\ slash / del \x7f",
      "é 中文 😀",
      std::string("nul \0 in", 8),
      "a\xff\xc3",
      "\xed\xa0\x80",
      "\xc0\xaf",
      "\xf0\x9f\x98",
      "ok \xe4 then \xc3\xa9",
  };
  // Every single byte, and each one between plain text.
  for (int byte = 0; byte < 256; ++byte) {
    // Bytes from 0x80 up are malformed on their own, so the loop covers both the direct path and
    // the serializer fallback.
    texts.emplace_back(1, static_cast<char>(byte));
    texts.push_back("a" + std::string(1, static_cast<char>(byte)) + "z");
  }
  for (const std::string& text : texts)
    EXPECT_EQ(appended(text), "prefix:" + to_json_text(nlohmann::json(text))) << text;
}

}  // namespace
}  // namespace vellumbird
