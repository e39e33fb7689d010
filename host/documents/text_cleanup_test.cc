#include "host/documents/text_cleanup.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace vellumbird {
namespace {

struct Case {
  const char* in;
  const char* out;
};

TEST(CleanUpPdfText, JoinsLayoutLineBreaksPassByPass) {
  const Case cases[] = {
      // line ends
      {"a.\r\nB\rC.\r\rD", "a.\nB\nC.\n\nD"},
      {"one\r\ntwo", "one two"},
      {"\r\n\r\n", "\n\n"},
      // hyphenated line ends, across blank lines and Unicode white space
      {"exam-\nple", "example"},
      {"exam-\n\n ple", "example"},
      {"exam-\n\u00A0\u3000\u0085\tple", "example"},
      {"Exam-\nPle", "Exam-\nPle"},
      {"caf\u00E9-\nau", "caf\u00E9au"},                 // \w is Unicode
      {"\u0661-\nb", "\u0661b"},                         // Arabic-Indic digit
      {"x_-\nb", "x_b"},                                 // connector punctuation
      {"a\u0301-\nb", "a\u0301b"},                       // a mark ends the word
      {"--\nb", "-- b"},                                 // no word character: the next pass joins
      {"word-\n\u00E9t\u00E9", "word-\n\u00E9t\u00E9"},  // [a-z] is ASCII only
      // sentences going on
      {"a line\nthat goes on", "a line that goes on"},
      {"The end.\nnext", "The end.\nnext"},
      {"Why?\nyes!\nno:\nx;\ny", "Why?\nyes!\nno:\nx;\ny"},
      {"yes! \nno", "yes!  no"},  // the space before the line end is the character kept
      {"one,\ntwo", "one, two"},
      {"a\n\nb", "a\n\nb"},
      {"a\nb\nc", "a b\nc"},  // b was consumed by the first match
      {"a \t\n\t b", "a b"},
      {"a\nB", "a\nB"},
      {"\u4E2D\nb", "\u4E2D b"},
      // Chinese lines
      {"\u4E2D\n\u6587", "\u4E2D\u6587"},
      {"\u4E2D \t\n \u6587", "\u4E2D\u6587"},
      {"\u4E2D\u6587\u3002\n\u4E0B", "\u4E2D\u6587\u3002\n\u4E0B"},
      {"\u4E2D\n\u6587\n\u5B57", "\u4E2D\u6587\n\u5B57"},
      {"\u4E2D\n\n\u6587", "\u4E2D\n\n\u6587"},
      {"\u9FA6\n\u4E2D", "\u9FA6\n\u4E2D"},  // past the range
      // a page-image marker followed by a lowercase page
      {"[IMAGE_PAGE:data:image/png;base64,AB+/=]\nnext page\n", "[IMAGE_PAGE:data:image/png;base64,AB+/=] next page\n"},
      {"[IMAGE_PAGE:data:image/png;base64,AB+/=]\nNext\n", "[IMAGE_PAGE:data:image/png;base64,AB+/=]\nNext\n"},
      // the passes in order: line ends first, then hyphens before sentences
      {"exam-\r\nple\r\nand", "example and"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_up_pdf_text(c.in), c.out) << c.in;
}

TEST(CleanUpPdfText, HandlesLongText) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    text += "line\r\ngoes on-\r\nward. ";
    expected += "line goes onward. ";
  }
  EXPECT_EQ(clean_up_pdf_text(text), expected);
}

// The passes as PCRE2's own global substitution over the whole text.
std::string substitute(const char* pattern, const char* replacement, const std::string& text) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF | PCRE2_UCP,
                                   &error, &offset, nullptr);
  std::string out(text.size() * 2 + 16, '\0');
  PCRE2_SIZE length = out.size();
  const int rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                  PCRE2_SUBSTITUTE_GLOBAL, nullptr, nullptr, reinterpret_cast<PCRE2_SPTR>(replacement),
                                  PCRE2_ZERO_TERMINATED, reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
  pcre2_code_free(code);
  EXPECT_GE(rc, 0);
  out.resize(length);
  return out;
}

std::string reference(std::string text) {
  text = substitute("\\r\\n", "\n", text);
  text = substitute("\\r", "\n", text);
  text = substitute("([\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}])-\\n[\\s\\x{85}]*([a-z])", "$1$2", text);
  text = substitute("(?<end>[^.?!:;\\n])[ \\t]*\\n[ \\t]*(?<start>[a-z])", "${end} ${start}", text);
  return substitute("(?<end>[\\x{4e00}-\\x{9fa5}])[ \\t]*\\n[ \\t]*(?<start>[\\x{4e00}-\\x{9fa5}])", "${end}${start}",
                    text);
}

// Random texts from the characters the passes look at, against the plain
// substitution: the same result on every one.
TEST(CleanUpPdfText, AgreesWithAWholeTextSubstitution) {
  const std::vector<std::string> pieces = {
      "a",      "b",      "Z",      "-",      "\n",     "\r",     " ",      "\t", ".", ":", "\u4E2D",
      "\u6587", "\u3002", "\u00E9", "\u00A0", "\u3000", "\u0085", "\u0301", "_",  "1", "]", "\uFEFF"};
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 14)(random);
    for (int i = 0; i < length; ++i)
      text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    ASSERT_EQ(clean_up_pdf_text(text), reference(text)) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace vellumbird
