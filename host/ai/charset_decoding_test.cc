/*
 * Checks the decoding stage by stage: reading the charset out of a Content-Type, mapping a label
 * to an encoding name, turning a whole body into UTF-8, and cutting text to a byte bound. Apart
 * from the label lookups, the tests run a table of cases through one loop, and a failing case
 * prints its Content-Type or name so that it can be found in the table.
 */
#include "host/ai/charset_decoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vellumbird::ai {
namespace {

// Three bytes long in UTF-8, which the byte counts of the ShownText cases depend on.
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(ContentTypeCharset, ReadsTheParameterPlainOrQuoted) {
  struct Case {
    std::string content_type;
    std::optional<std::string> charset;
  };
  // A parameter that is present but empty gives an empty string, not none. The quoted
  // `a;charset=x` must be skipped as a whole: a semicolon inside quotes starts no parameter.
  const std::vector<Case> cases = {
      {"text/plain", std::nullopt},
      {"", std::nullopt},
      {"text/plain;charset=utf-8", "utf-8"},
      {"text/plain; charset=GBK", "GBK"},
      {"application/json; foo=bar; CharSet = \"Shift_JIS\" ; x=y", "Shift_JIS"},
      {"text/plain; name=\"a;charset=x\"; charset=latin1", "latin1"},
      {"text/plain; flag; charset=koi8-r", "koi8-r"},
      {"text/plain; charset=", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(content_type_charset(c.content_type), c.charset) << c.content_type;
}

TEST(EncodingForLabel, FollowsTheStandardsLabelTable) {
  EXPECT_EQ(encoding_for_label("ISO-8859-1"), "windows-1252");
  EXPECT_EQ(encoding_for_label(" us-ascii\t"), "windows-1252");
  EXPECT_EQ(encoding_for_label("GB2312"), "GBK");
  EXPECT_EQ(encoding_for_label("latin5"), "windows-1254");
  EXPECT_EQ(encoding_for_label("utf-16"), "UTF-16LE");
  // A known label, unlike utf-7 below: its body decodes to a single U+FFFD, while an unknown label
  // falls back to UTF-8.
  EXPECT_EQ(encoding_for_label("iso-2022-kr"), "replacement");
  EXPECT_EQ(encoding_for_label("utf-7"), std::nullopt);
  EXPECT_EQ(encoding_for_label(""), std::nullopt);
}

TEST(DecodeBodyText, UsesByteOrderMarkThenCharsetThenUtf8) {
  struct Case {
    std::string name, body, content_type, text;
  };
  // The malformed literal is split after \xC3 because a hex escape takes in all hex digits that
  // follow, and `b` is one. Bodies holding zero bytes give their length, since std::string would
  // otherwise stop at the first zero.
  const std::vector<Case> cases = {
      {"no charset: UTF-8", "caf\xC3\xA9", "text/plain", "café"},
      {"no content type at all", "ok", "", "ok"},
      {"malformed UTF-8 replaced",
       "a\xC3"
       "b\xFF",
       "application/json", "a" + R + "b" + R},
      {"unknown label: UTF-8", "caf\xC3\xA9", "text/plain; charset=x-klingon", "café"},
      {"latin1 label is windows-1252", "\xE9\x80\x9F", "text/plain; charset=ISO-8859-1", "é€Ÿ"},
      {"GBK", "\xC4\xE3\xBA\xC3", "text/plain; charset=gbk", "你好"},
      {"GBK cut inside a character", "\xC4\xE3\xBA", "text/plain; charset=gbk", "你" + R},
      {"Shift_JIS", "\x82\xA0\x82\xA2", "text/plain; charset=\"Shift_JIS\"", "あい"},
      {"EUC-KR", "\xC7\xD1", "text/plain; charset=euc-kr", "한"},
      {"KOI8-R", "\xF0\xD2\xC9", "text/plain; charset=koi8-r", "При"},
      {"UTF-16 label without a mark: little-endian", std::string("h\0i\0", 4), "text/plain; charset=utf-16", "hi"},
      {"UTF-16BE with a lone surrogate", std::string("\0a\xD8\x00\0b", 6), "text/plain; charset=utf-16be",
       "a" + R + "b"},
      {"UTF-8 mark wins over the charset", "\xEF\xBB\xBF\xC3\xA9", "text/plain; charset=iso-8859-1", "é"},
      {"UTF-16LE mark wins", std::string("\xFF\xFEh\0i\0", 6), "text/plain; charset=gbk", "hi"},
      {"UTF-16BE mark wins", std::string("\xFE\xFF\0h\0i", 6), "text/plain", "hi"},
      {"UTF-16 odd byte at the end", std::string("\xFF\xFEh\0i", 5), "", "h" + R},
      {"replacement encoding", "anything", "text/plain; charset=iso-2022-kr", R},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_body_text(c.body, c.content_type), c.text) << c.name;
}

TEST(ShownText, KeepsShortTextAndCutsLongTextOnACharacterBoundaryWithAMark) {
  struct Case {
    std::string name, text, shown;
  };
  // The bound is 6 bytes and the mark is not counted in it. "abcde" plus a three-byte character
  // makes 8, so the cut falls back to 5. Two malformed bytes become 3 + 3 = 6 and just fit; after
  // "ab" only one fits, since 2 + 3 + 3 is 8.
  const std::vector<Case> cases = {
      {"shorter", "ab", "ab"},
      {"exactly the bound", "abcdef", "abcdef"},
      {"cut between characters", "abcdefg", "abcdef\u2026"},
      {"cut inside a character", "abcde\u4E2D", "abcde\u2026"},
      {"malformed bytes count as U+FFFD", "\xFF\xFF", R + R},
      {"malformed bytes cut as U+FFFD", "ab\xFF\xFFz", "ab" + R + "\u2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_text(c.text, 6), c.shown) << c.name;
  EXPECT_EQ(shown_text(std::string(kMaxShownText + 1, 'x')), std::string(kMaxShownText, 'x') + "\u2026");
}

}  // namespace
}  // namespace vellumbird::ai
