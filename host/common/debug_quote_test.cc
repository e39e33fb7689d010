/*
 * Checks debug_quote against a table of inputs and exact outputs, from the empty string through
 * escapes and non-ASCII text to a malformed byte.
 */
#include "host/common/debug_quote.h"

#include <gtest/gtest.h>

namespace vellumbird {
namespace {

TEST(DebugQuote, EscapesQuotesBackslashesAndControls) {
  struct Case {
    std::string in, out;
  };
  // The NUL case passes its length, 5, because a plain literal would end at the NUL and lose the
  // x.
  const Case cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {R"(C:\bin\pdfium.dll)", R"("C:\\bin\\pdfium.dll")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"a\tb\r\nc", R"("a\tb\r\nc")"},
      {std::string("nul\0x", 5), R"("nul\0x")"},
      {"esc\x1b", R"("esc\u{1b}")"},
      {"del\x7f", R"("del\u{7f}")"},
      {"路径/文件.so", "\"路径/文件.so\""},
      {"bad\xff", "\"bad\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_quote(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vellumbird
