// Damaged and hostile PDFs: truncated and bit-flipped copies of the fixture
// PDFs, made with a fixed seed, each read through the document reader and
// the real engine. Every one must end in a text or an error text; a crash or
// a hang fails the test run.
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "host/documents/document_reader.h"
#include "tests/fixtures/pdf/pdf_fixtures.h"

namespace vellumbird {
namespace {

namespace fs = std::filesystem;
using namespace pdf_fixtures;

TEST(HostilePdf, EveryDamagedCopyGivesATextOrAnErrorText) {
  auto engine = load_pdf_engine(VB_PDFIUM_LIBRARY);
  ASSERT_TRUE(engine.has_value()) << engine.error();
  engine->initialize();
  TempDir dir;
  std::mt19937 random(20240611);
  int texts = 0;
  int errors = 0;
  for (const char* name : {"text-pages.pdf", "mixed.pdf", "scan.pdf", "spaces-only.pdf", "line-ends.pdf",
                           "hyphenated.pdf", "cjk.pdf", "encrypted.pdf", "no-pages.pdf"}) {
    const std::string original = read_file(fs::path(VB_PDF_FIXTURES_DIR) / name);
    ASSERT_FALSE(original.empty()) << name;
    for (int copy = 0; copy < 40; ++copy) {
      std::string damaged = original;
      if (copy % 2 == 0) {  // truncated, sometimes with a flip too
        damaged.resize(std::uniform_int_distribution<std::size_t>(0, original.size() - 1)(random));
      }
      if (copy % 2 == 1 || copy % 6 == 0) {
        const int flips = std::uniform_int_distribution<int>(1, 16)(random);
        for (int f = 0; f < flips && !damaged.empty(); ++f) {
          const std::size_t at = std::uniform_int_distribution<std::size_t>(0, damaged.size() - 1)(random);
          damaged[at] = static_cast<char>(damaged[at] ^ (1 << std::uniform_int_distribution<int>(0, 7)(random)));
        }
      }
      const fs::path path = dir.path() / (std::to_string(copy) + "-" + name);
      write_file(path, damaged);
      const auto text = read_pdf_text(*engine, path.string());
      if (text) {
        ++texts;
      } else {
        ++errors;
        EXPECT_FALSE(text.error().empty()) << path;
      }
      fs::remove(path);
    }
  }
  // Both outcomes occur: the copies are damaged, yet some still read.
  EXPECT_GT(texts, 0);
  EXPECT_GT(errors, 0);
}

}  // namespace
}  // namespace vellumbird
