/*
 * Checks the Unicode helpers against literal inputs and expected outputs, many written as byte
 * escapes so that ill-formed sequences are exact. The tests are independent of one another. The
 * decoding cases sit on the edges of the encodings: sequences cut short, overlong forms,
 * surrogates and the top code point U+10FFFF.
 */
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
  // The number of replacements depends on where a sequence stops being possible: E4 B8 can still
  // begin a character, so both bytes make one, while ED must be followed by 80 to 9F, so ED, A0
  // and 80 each make their own. The literal before "b" is split because b is a hex digit and would
  // join the escape.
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

TEST(Utf8Prefix, CutsOnlyBetweenCharacters) {
  const std::string text = "a\u00E9\u4E2D\U0001F600";  // 1, 2, 3 and 4 bytes: ends at 1, 3, 6, 10
  // The index is the byte limit, the value the expected end: limit 5 falls inside the third
  // character, so the cut goes back to 3; limit 11 is past the end and gives the whole text.
  const std::vector<std::size_t> ends = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 10};
  for (std::size_t max = 0; max < ends.size(); ++max)
    EXPECT_EQ(utf8_prefix(text, max), text.substr(0, ends[max])) << "at most " << max << " bytes";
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

TEST(Utf8Validity, AcceptsWellFormedTextOnly) {
  for (const std::string& good : {std::string(""), std::string("a\0b", 3), std::string("\xEF\xBB\xBF\xE4\xB8\xAD"),
                                  std::string("\xF0\x9F\x98\x80"), std::string("\xF4\x8F\xBF\xBF")})
    EXPECT_TRUE(is_valid_utf8(good)) << good;
  for (const std::string bad : {"\xFF", "a\xC3", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "\xE4\xB8"})
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
}

TEST(Utf16ToUtf8, DecodesPairsAndRefusesLoneSurrogates) {
  EXPECT_EQ(utf16_to_utf8(u"a\u4E2D\U0001F600"), "a\xE4\xB8\xAD\xF0\x9F\x98\x80");
  // The explicit length keeps the leading NUL, at which a plain literal would end.
  EXPECT_EQ(utf16_to_utf8(std::u16string(u"\0x", 2)), std::string("\0x", 2));
  EXPECT_EQ(utf16_to_utf8(u""), "");
  // A high half alone, a low half alone, a high half before a letter, and two halves in the wrong
  // order.
  for (const std::u16string& bad :
       {std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00)),
        std::u16string{char16_t(0xD83D), u'a'}, std::u16string{char16_t(0xDE00), char16_t(0xD83D)}})
    EXPECT_EQ(utf16_to_utf8(bad), std::nullopt);
}

}  // namespace
}  // namespace vellumbird
