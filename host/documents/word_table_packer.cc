// Packs the word table of language detection when the program is built:
//
//   word_table_packer OUT_FILE
//
// writes the packed table (word_table.h) as C++ constants to OUT_FILE, from
// the text form compiled into this program.
#include <cstdio>
#include <fstream>
#include <string_view>

#include "host/documents/word_table.h"

namespace {

constexpr char kWordText[] =
#include "host/documents/language_words.inc"
    ;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: word_table_packer OUT_FILE\n", stderr);
    return 2;
  }
  const std::string cpp =
      vellumbird::word_table::to_cpp(vellumbird::word_table::pack({kWordText, sizeof kWordText - 1}));
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(cpp.data(), static_cast<std::streamsize>(cpp.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "word_table_packer: cannot write %s\n", argv[1]);
    std::remove(argv[1]);  // no half-written table for the next build to take
    return 1;
  }
  return 0;
}
