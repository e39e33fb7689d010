// The clean-up of text extracted from a PDF (module host/documents): line
// ends made uniform, then the line breaks that page layout leaves inside
// hyphenated words, inside sentences and inside Chinese text joined.
// Pure functions; thread-safe.
#pragma once

#include <string>

namespace vellumbird {

// `text` (valid UTF-8) after these passes, in order, each one left-to-right
// pass with non-overlapping matches:
//   1. "\r\n" becomes "\n"; 2. every other "\r" becomes "\n";
//   3. (\w)-\n\s*([a-z])           -> $1$2   (hyphenated line ends);
//   4. ([^.?!:;\n])[ \t]*\n[ \t]*([a-z]) -> "$1 $2" (a sentence going on);
//   5. (CJK)[ \t]*\n[ \t]*(CJK)   -> $1$2   (ideographs U+4E00..U+9FA5).
// \w is the Unicode word class (letters, digits, marks, connector
// punctuation), \s Unicode white space; [a-z] is ASCII only.
std::string clean_up_pdf_text(std::string text);

}  // namespace vellumbird
