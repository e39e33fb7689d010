#include "host/common/unicode_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumbird {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8Lossy, KeepsValidTextAndReplacesEachMaximalIllFormedPart) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"plain", "plain"},
      {"é中😀", "é中😀"},
      {"\x80", R},             // a lone continuation byte
      {"a\xE4\xB8", "a" + R},  // a character cut short: one replacement
      {"\xE4\xB8"
       "b",
       R + "b"},                            // ... and the byte after it survives
      {"\xF0\x9F\x98", R},                  // four-byte sequence cut short
      {"\xC0\xAF", R + R},                  // overlong form
      {"\xED\xA0\x80", R + R + R},          // a surrogate is not text
      {"\xF4\x90\x80\x80", R + R + R + R},  // past U+10FFFF
      {"\xFF"
       "ok\xFE",
       R + "ok" + R},
      {"\xE4\xB8\xAD\xE4", "中" + R},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  // Each white space character, alone at both ends, goes; the inside stays.
  const std::vector<std::string> spaces = {" ",      "\t",     "\n",     "\r",     "\v",     "\f",
                                           "\u0085", "\u00A0", "\u1680", "\u2000", "\u200A", "\u2028",
                                           "\u2029", "\u202F", "\u205F", "\u3000", "\uFEFF"};
  for (const std::string& s : spaces) {
    EXPECT_EQ(trim_white_space(s + "a" + s + "b" + s), "a" + s + "b") << testing::PrintToString(s);
    EXPECT_EQ(trim_white_space(s + s), "") << testing::PrintToString(s);
  }
  // Not white space: zero-width space, the replacement character, letters.
  for (const std::string keep : {"\u200B", "\uFFFD", "x", "中"})
    EXPECT_EQ(trim_white_space(" " + keep + " "), keep) << keep;
}

}  // namespace
}  // namespace vellumbird
