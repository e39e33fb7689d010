/*
 * Tests the picture cache by itself with strings of a given length, then whole requests against a
 * loaded PDFium library. The fixture gives each test a fresh engine, cache and temporary folder,
 * so the picture counts start from zero. The request tests decode the returned data URL and look
 * at its pixels, and use the engine's lock to tell a cached answer from a drawn one.
 */
#include "host/documents/page_pictures.h"

#include <glib.h>

#include <chrono>
#include <filesystem>
#include <future>

#include <gtest/gtest.h>

#include "tests/fixtures/pdf/decoded_png.h"
#include "tests/fixtures/pdf/pdf_fixtures.h"

namespace vellumbird {
namespace {

namespace fs = std::filesystem;
using namespace pdf_fixtures;
using namespace std::chrono_literals;

const fs::path kFixtures = VB_PDF_FIXTURES_DIR;

// The cache looks at a picture's length and not at its content, so a run of one letter will do.
std::shared_ptr<const std::string> bytes(std::size_t n) { return std::make_shared<const std::string>(n, 'x'); }
// File, size and time are fixed, so two of these keys differ by the page alone.
PagePictureKey key(int page) { return {"/doc.pdf", 100, 1, page}; }

TEST(PagePictureCache, KeepsTheMostRecentlyUsedWithinBothBounds) {
  PagePictureCache cache(3, 1000);
  // Leaves the order 3, 2, 1 with 300 bytes; the lookup that follows makes it 1, 3, 2.
  for (int page = 1; page <= 3; ++page) cache.keep(key(page), bytes(100));
  ASSERT_NE(cache.find(key(1)), nullptr);  // page 1 is now the most recent
  cache.keep(key(4), bytes(100));          // past three pictures: page 2 goes
  EXPECT_EQ(cache.find(key(2)), nullptr);
  EXPECT_NE(cache.find(key(1)), nullptr);
  EXPECT_EQ(cache.pictures(), 3u);

  // The order is 1, 4, 3 before this. Adding 5 makes four pictures and 1150 bytes; dropping 3
  // leaves 1050, still too many, and dropping 4 leaves 950 with pages 5 and 1.
  cache.keep(key(5), bytes(850));  // past three pictures and past 1000 bytes: the oldest go until both hold
  EXPECT_EQ(cache.bytes(), 950u);
  EXPECT_EQ(cache.pictures(), 2u);
  EXPECT_NE(cache.find(key(5)), nullptr);

  cache.keep(key(6), bytes(1001));  // larger than the whole cache: not kept, nothing dropped
  EXPECT_EQ(cache.find(key(6)), nullptr);
  EXPECT_EQ(cache.pictures(), 2u);

  // 950 - 850 + 50 = 150 bytes.
  cache.keep(key(5), bytes(50));  // kept again: replaced, counted once
  EXPECT_EQ(cache.bytes(), 150u);
  EXPECT_EQ(cache.pictures(), 2u);

  // Another version of the file is another key.
  PagePictureKey changed = key(5);
  changed.modified_ns = 2;
  EXPECT_EQ(cache.find(changed), nullptr);
}

class DocumentPagePictureTest : public ::testing::Test {
 protected:
  // Throws because gtest's ASSERT macros cannot be used in a function that returns a value. The
  // move into PdfState carries the engine's initialized state with it.
  std::unique_ptr<PdfState> pdf_ = [] {
    auto engine = load_pdf_engine(VB_PDFIUM_LIBRARY);
    if (!engine) throw std::runtime_error(engine.error());
    engine->initialize();
    return std::make_unique<PdfState>(std::move(*engine));
  }();
  PagePictureCache cache_;
  TempDir dir_;
};

DecodedPng decoded(const std::string& data_url) {
  constexpr std::string_view prefix = "data:image/png;base64,";
  if (!data_url.starts_with(prefix)) return {};
  gsize length = 0;
  // GLib allocates the result, so it is freed with g_free once its bytes are copied into a string.
  guchar* png = g_base64_decode(data_url.c_str() + prefix.size(), &length);
  DecodedPng out = decode_png(std::string(reinterpret_cast<char*>(png), length));
  g_free(png);
  return out;
}

TEST_F(DocumentPagePictureTest, DrawsAPageOnceAndAnswersAgainWithoutTheEngine) {
  const std::string scan = (kFixtures / "scan.pdf").string();
  const auto first = document_page_picture(pdf_.get(), cache_, scan, scan, 1);
  ASSERT_TRUE(first.has_value()) << first.error();
  const DecodedPng png = decoded(*first);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 800);
  EXPECT_EQ(png.height, 1035);
  EXPECT_EQ(cache_.pictures(), 1u);

  // A kept picture does not wait for the engine's lock; a new one does.
  std::unique_lock held(pdf_->lock);
  EXPECT_EQ(document_page_picture(pdf_.get(), cache_, scan, scan, 1), first);
  const std::string mixed = (kFixtures / "mixed.pdf").string();
  // Runs on its own thread because it has to wait for the lock held here. The unlock must come
  // before waiting.get(), or the test would wait for itself.
  auto waiting =
      std::async(std::launch::async, [&] { return document_page_picture(pdf_.get(), cache_, mixed, mixed, 2); });
  EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
  held.unlock();
  EXPECT_TRUE(waiting.get().has_value());
  EXPECT_EQ(cache_.pictures(), 2u);
}

TEST_F(DocumentPagePictureTest, ARewrittenFileIsDrawnAfresh) {
  const fs::path path = dir_.path() / "doc.pdf";
  Page page;
  page.width = 400;
  page.height = 100;
  page.content = filled_rect(0, 0, 400, 100, 1, 0, 0);
  write_file(path, build_pdf({page}));
  const auto red = document_page_picture(pdf_.get(), cache_, path.string(), path.string(), 1);
  ASSERT_TRUE(red.has_value()) << red.error();
  // Red is the top byte and alpha the lowest: 0xFF0000FF is opaque red, 0x0000FFFF opaque blue.
  EXPECT_EQ(decoded(*red).pixel(10, 10), 0xFF0000FFu);

  // Swapping the colour numbers may leave the file's size as it was, so the modification time has
  // to tell the two versions apart.
  page.content = filled_rect(0, 0, 400, 100, 0, 0, 1);
  write_file(path, build_pdf({page}));
  fs::last_write_time(path, fs::last_write_time(path) + 1s);  // whatever the clock's grain
  const auto blue = document_page_picture(pdf_.get(), cache_, path.string(), path.string(), 1);
  ASSERT_TRUE(blue.has_value()) << blue.error();
  EXPECT_EQ(decoded(*blue).pixel(10, 10), 0x0000FFFFu);
}

TEST_F(DocumentPagePictureTest, RefusesWhatIsNoPageOfAPdf) {
  const std::string scan = (kFixtures / "scan.pdf").string();
  const fs::path text = dir_.path() / "notes.txt";
  write_file(text, "text");
  // The NUL case passes its length of 7, since a string built from the bare literal would end
  // after "a".
  const struct {
    std::string path;
    int page;
    std::string failure;
  } cases[] = {
      {scan, 2, "page 2 is not in the document, which has 1 page"},
      {scan, 0, "page 0 is not in the document, which has 1 page"},
      {text.string(), 1, "page pictures come from PDF files only"},
      {(dir_.path() / "missing.pdf").string(), 1,
       "IoError(Os { code: 2, kind: NotFound, message: \"No such file or directory\" })"},
      {(kFixtures / "encrypted.pdf").string(), 1, "PdfiumLibraryInternalError(PasswordError)"},
      {std::string("a\0b.pdf", 7), 1, "path has a NUL character"},
  };
  // One comparison covers both outcomes: a page drawn after all reads "drawn", which matches none
  // of the expected texts.
  for (const auto& c : cases) {
    const auto picture = document_page_picture(pdf_.get(), cache_, c.path, c.path, c.page);
    EXPECT_EQ(picture ? "drawn" : picture.error(), c.failure) << c.path << " " << c.page;
  }
  // A refusal returns before anything is kept.
  EXPECT_EQ(cache_.pictures(), 0u);

  const auto shape = document_shape(pdf_.get(), scan, scan);
  ASSERT_TRUE(shape.has_value()) << shape.error();
  EXPECT_EQ(shape->pages, 1);
  EXPECT_EQ(shape->bytes, fs::file_size(scan));
  EXPECT_EQ(document_shape(pdf_.get(), text.string(), text.string()).error(), "page pictures come from PDF files only");
}

}  // namespace
}  // namespace vellumbird
