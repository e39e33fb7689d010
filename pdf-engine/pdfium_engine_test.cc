// libpdfium.so through its C interface, on PDF files made by the tests, with
// the real Poppler underneath.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <poppler.h>

#include "host/common/unicode_text.h"
#include "pdf-engine/engine_extensions.h"
#include "pdf-engine/pdfium_api.h"
#include "tests/fixtures/pdf/pdf_fixtures.h"

namespace {

using namespace vellumbird::pdf_fixtures;
using vellumbird::append_utf8;

// --- helpers -------------------------------------------------------------------

// A PDF in memory, offered through FPDF_FILEACCESS.
class MemoryFile {
 public:
  // m_Param is set to this object's own address, so the object has to stay where it was built. The
  // length is taken from bytes_ after the move into it, not from the parameter, which is empty by
  // then.
  explicit MemoryFile(std::string bytes, bool fail_reads = false) : bytes_(std::move(bytes)), fail_reads_(fail_reads) {
    access_.m_FileLen = static_cast<unsigned long>(bytes_.size());
    access_.m_GetBlock = &MemoryFile::read;
    access_.m_Param = this;
  }
  // Copying is deleted, and with it the implicit move, because a copy's access_ would still carry
  // the address of the first object in m_Param and read from there after it is gone.
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  // The pointer leads into this object, so it may be used only while the object lives.
  FPDF_FILEACCESS* access() { return &access_; }

 private:
  // The callback is a plain C function pointer, so it has to be static and gets its object back
  // through `param`.
  static int read(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
    auto* self = static_cast<MemoryFile*>(param);
    // A block is given whole or refused whole: with 10 bytes held, 4 bytes at position 6 are
    // copied, while 4 bytes at position 7 return 0 and leave the buffer alone. With fail_reads_
    // set, each request is refused, whatever the bytes are.
    if (self->fail_reads_ || position + size > self->bytes_.size()) return 0;
    std::memcpy(buffer, self->bytes_.data() + position, size);
    return 1;
  }
  std::string bytes_;
  bool fail_reads_;
  FPDF_FILEACCESS access_{};
};

// The four deleters let a std::unique_ptr close a handle with the call that belongs to its kind. A
// unique_ptr does not run its deleter on null, so a failed load held in one needs no special care.
struct DocumentClose {
  void operator()(FPDF_DOCUMENT d) const { FPDF_CloseDocument(d); }
};
struct PageClose {
  void operator()(FPDF_PAGE p) const { FPDF_ClosePage(p); }
};
struct TextPageClose {
  void operator()(FPDF_TEXTPAGE t) const { FPDFText_ClosePage(t); }
};
struct BitmapDestroy {
  void operator()(FPDF_BITMAP b) const { FPDFBitmap_Destroy(b); }
};
using Document = std::unique_ptr<std::remove_pointer_t<FPDF_DOCUMENT>, DocumentClose>;
using PagePtr = std::unique_ptr<std::remove_pointer_t<FPDF_PAGE>, PageClose>;
using TextPagePtr = std::unique_ptr<std::remove_pointer_t<FPDF_TEXTPAGE>, TextPageClose>;
using BitmapPtr = std::unique_ptr<std::remove_pointer_t<FPDF_BITMAP>, BitmapDestroy>;

// A loaded document with the memory file it reads from.
struct Loaded {
  // Members are destroyed in reverse order, so the document is closed before the file it was
  // loaded from. That is the order a caller must keep when an engine reads lazily, so `file` has
  // to stay the first member.
  std::unique_ptr<MemoryFile> file;
  Document document;
};

// Loads without checking the result, so it serves tests of success and of failure alike: a failed
// load leaves `document` null, and the reason can be read with FPDF_GetLastError on the same
// thread right afterwards.
Loaded load(std::string bytes, const char* password = nullptr) {
  // The file goes on the heap so that its address, which the engine was given as m_Param, stays
  // the same when the Loaded is returned or moved.
  Loaded loaded{std::make_unique<MemoryFile>(std::move(bytes)), nullptr};
  loaded.document.reset(FPDF_LoadCustomDocument(loaded.file->access(), password));
  return loaded;
}

// The error of a load that must fail.
unsigned long load_error(std::string bytes, const char* password = nullptr) {
  // The failed load stays the last one on this thread until the return line reads its code. A load
  // that succeeds by mistake is recorded by the EXPECT and shows up again as FPDF_ERR_SUCCESS in
  // the caller's comparison.
  Loaded loaded = load(std::move(bytes), password);
  EXPECT_EQ(loaded.document, nullptr);
  return FPDF_GetLastError();
}

// Bounded text the way the reader asks for it: the count first, then the text.
std::u16string bounded_text(FPDF_TEXTPAGE text_page, double left, double top, double right, double bottom) {
  // With a null buffer the engine only counts, and that count leaves out the NUL. The second call
  // therefore passes count + 1 and must report count + 1 units written: for "Hi" the two results
  // are 2 and 3. Empty text gives 0 and then 1.
  const int count = FPDFText_GetBoundedText(text_page, left, top, right, bottom, nullptr, 0);
  EXPECT_GE(count, 0);
  // The filler is non-zero, so the zero checked at buffer[count] below must have been written by
  // the engine and cannot be left over from the allocation.
  std::vector<unsigned short> buffer(static_cast<std::size_t>(std::max(count, 0)) + 1, 0xBEEF);
  const int written = FPDFText_GetBoundedText(text_page, left, top, right, bottom, buffer.data(), count + 1);
  EXPECT_EQ(written, count + 1);
  EXPECT_EQ(buffer[static_cast<std::size_t>(count)], 0);
  return std::u16string(buffer.begin(), buffer.begin() + count);
}

// Reads a page by asking for the text in a rectangle as large as the page. The origin is at the
// bottom left, so the top edge is the page height and the bottom edge is 0. Page and text page are
// closed on return, the text page first.
std::u16string page_text(FPDF_DOCUMENT document, int index) {
  PagePtr page(FPDF_LoadPage(document, index));
  EXPECT_NE(page, nullptr);
  // A function that returns a value cannot use the ASSERT macros, so a page that fails to load is
  // recorded above and answered with a text that no test expects.
  if (!page) return u"<no page>";
  TextPagePtr text(FPDFText_LoadPage(page.get()));
  EXPECT_NE(text, nullptr);
  return bounded_text(text.get(), 0, FPDF_GetPageHeightF(page.get()), FPDF_GetPageWidthF(page.get()), 0);
}

// Turns UTF-16 into UTF-8 so that a failed comparison prints readable text instead of code units.
std::string utf8(const std::u16string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // Joins a surrogate pair and steps over its second unit. For D83D DE00 the sum is 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600. The length check keeps a high surrogate at the very end from
    // reading past the string; it is then passed on as it is.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    append_utf8(out, c);
  }
  return out;
}

// Initialises the library before each test. There is no matching teardown: a repeated call while
// initialised changes nothing, and a test that ends with the library destroyed is made good by the
// next test's SetUp.
class PdfEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { FPDF_InitLibrary(); }
};

// --- fixtures ------------------------------------------------------------------

// Three lines of text, written to the content stream bottom line first.
Page three_line_page() {
  // The lines are written at heights 660, 700 and 680 and must be read as 700, 680, 660. An engine
  // that returned the text in content order would begin with "Third line" and fail the tests that
  // use this page.
  Page page;
  page.content = text_line(72, 660, 12, "Third line") + text_line(72, 700, 12, "Line one") +
                 text_line(72, 680, 12, "Line two here");
  return page;
}

// Two columns of text, the right one written first and set a little lower.
Page two_column_page() {
  // The right column's baselines are 695, 681 and 667, the left one's 700, 686, 672 and 658.
  // Sorting lines by height alone would interleave the two columns, so the expected text is
  // reached only by recognising the columns.
  Page page;
  page.content = text_line(320, 695, 12, "The right column starts a bit lower") +
                 text_line(320, 681, 12, "and has a second line of its text") +
                 text_line(320, 667, 12, "and a third one") +
                 text_line(72, 700, 12, "The left column has text that runs") +
                 text_line(72, 686, 12, "over four lines in a narrow block") +
                 text_line(72, 672, 12, "which a reader takes first before") +
                 text_line(72, 658, 12, "moving to the right column.");
  return page;
}
// The whole left column comes before the right one although the right one is first in the content
// stream. Each line but the last ends with "\r\n", also where one column gives way to the other.
const std::u16string kTwoColumnText =
    u"The left column has text that runs\r\nover four lines in a narrow block\r\n"
    u"which a reader takes first before\r\nmoving to the right column.\r\n"
    u"The right column starts a bit lower\r\nand has a second line of its text\r\n"
    u"and a third one";

// A table: two cells on each of two rows.
Page table_page() {
  // Unlike the two-column page, both cells of a row share one baseline, 700 or 680. The engine is
  // expected to read across the row here, joining the cells with a space, rather than down the
  // columns.
  Page page;
  page.content = text_line(340, 700, 12, "Right top") + text_line(340, 680, 12, "Right bottom") +
                 text_line(72, 700, 12, "Left top") + text_line(72, 680, 12, "Left bottom");
  return page;
}

// 200 x 100 points: red left half, black text, a blue Square annotation and a
// green form field (Widget), both with appearance streams.
Page render_page() {
  // The colours are pure and the areas do not overlap, so that single pixels can be compared
  // exactly. Each annotation rectangle is 35 by 35 points, as 195 - 160 and 95 - 60, and its
  // appearance stream fills the same 35 by 35. RenderPoints below depends on these positions.
  Page page;
  page.width = 200;
  page.height = 100;
  page.content = filled_rect(0, 0, 100, 100, 1, 0, 0) + text_line(110, 20, 24, "Hi");
  page.annotations.push_back({"Square", {160, 60, 195, 95}, "0 0 1 rg 0 0 35 35 re f", 4, ""});
  page.annotations.push_back({"Widget", {105, 60, 140, 95}, "0 1 0 rg 0 0 35 35 re f", 4, "/FT /Tx /T (field)"});
  return page;
}

// --- loading -------------------------------------------------------------------

TEST_F(PdfEngineTest, LoadFailuresReportPdfiumErrorCodes) {
  // A valid file is the base for two of the cases, so that what fails is the cut or the missing
  // password and not the content.
  const std::string good = build_pdf({three_line_page()});
  struct Case {
    const char* name;
    std::string bytes;
    unsigned long error;
  };
  // The empty file counts as a format error rather than a file error, since its reader did not
  // refuse anything. The encrypted file is loaded with a null password and must be told apart from
  // a damaged one, because a caller can ask for a password and try again.
  const Case cases[] = {
      {"empty file", "", FPDF_ERR_FORMAT},
      {"not a PDF", "Hello, this is plain text and no PDF at all.\n", FPDF_ERR_FORMAT},
      {"header only", "%PDF-1.7\n", FPDF_ERR_FORMAT},
      {"binary noise", std::string(4096, '\xA5'), FPDF_ERR_FORMAT},
      {"first 40 bytes", good.substr(0, 40), FPDF_ERR_FORMAT},
      {"user password needed", encrypt_with_qpdf(good, "user-secret", "owner-secret"), FPDF_ERR_PASSWORD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load_error(c.bytes), c.error);
  }
}

// A wrong password gives the same code as a missing one. The user password and the owner password
// must each open the file and lead to the same text.
TEST_F(PdfEngineTest, PasswordsOpenEncryptedDocuments) {
  const std::string plain = build_pdf({three_line_page()});
  const std::string locked = encrypt_with_qpdf(plain, "user-secret", "owner-secret");
  EXPECT_EQ(load_error(locked, "wrong"), static_cast<unsigned long>(FPDF_ERR_PASSWORD));

  for (const char* password : {"user-secret", "owner-secret"}) {
    Loaded loaded = load(locked, password);
    ASSERT_NE(loaded.document, nullptr) << password;
    // The load before this loop failed with the password code, so success here also shows that a
    // good load clears the code left on the thread.
    EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_SUCCESS));
    EXPECT_EQ(page_text(loaded.document.get(), 0), u"Line one\r\nLine two here\r\nThird line");
  }
  // Restrictions without a user password: opens without one.
  Loaded open = load(encrypt_with_qpdf(plain, "", "owner-secret"));
  // This load passed no password at all: an empty user password must not make the engine ask for
  // one, although the file is encrypted.
  ASSERT_NE(open.document, nullptr);
  EXPECT_EQ(page_text(open.document.get(), 0), u"Line one\r\nLine two here\r\nThird line");
}

TEST_F(PdfEngineTest, ReaderProblemsAreFileErrors) {
  // The bytes are a valid PDF, so the error can come only from the callback returning 0 and must
  // be reported as a file error, not as a format error.
  MemoryFile failing(build_pdf({three_line_page()}), /*fail_reads=*/true);
  EXPECT_EQ(FPDF_LoadCustomDocument(failing.access(), nullptr), nullptr);
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_FILE));

  EXPECT_EQ(FPDF_LoadCustomDocument(nullptr, nullptr), nullptr);
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_FILE));

  // A length without a callback must be refused before the engine tries to call through the null
  // pointer.
  FPDF_FILEACCESS no_callback{100, nullptr, nullptr};
  EXPECT_EQ(FPDF_LoadCustomDocument(&no_callback, nullptr), nullptr);
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_FILE));
}

TEST_F(PdfEngineTest, ReadsTheWholeFileThroughTheReaderAndSucceedsWithSuccessCode) {
  // A file larger than one read block, so it comes in several calls.
  Page big = three_line_page();
  // In a content stream "%" starts a comment that runs to the end of the line, so the 3 << 20 =
  // 3145728 filler bytes make the file large without changing the page's text.
  big.content += "% " + std::string(3 << 20, 'x') + "\n";
  // Does the same as MemoryFile but counts its calls. It is a named object on the stack, and its
  // address is handed over as m_Param below.
  struct Counting {
    std::string bytes;
    int calls = 0;
    static int read(void* p, unsigned long position, unsigned char* buffer, unsigned long size) {
      auto* self = static_cast<Counting*>(p);
      // Counted before the range check, so a refused block counts as a call too.
      ++self->calls;
      if (position + size > self->bytes.size()) return 0;
      std::memcpy(buffer, self->bytes.data() + position, size);
      return 1;
    }
  } counting{build_pdf({big})};
  FPDF_FILEACCESS access{static_cast<unsigned long>(counting.bytes.size()), &Counting::read, &counting};
  (void)load_error("not a pdf");  // leaves a failure code behind
  // Declared after `counting` and `access`, so it is closed before them when the test ends.
  Document document(FPDF_LoadCustomDocument(&access, nullptr));
  ASSERT_NE(document, nullptr);
  // One call would mean that the engine asked for the whole file in a single block; several blocks
  // also have to be put together in the right order for the text below to come out.
  EXPECT_GT(counting.calls, 1);
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_SUCCESS));
  EXPECT_EQ(page_text(document.get(), 0), u"Line one\r\nLine two here\r\nThird line");
}

TEST_F(PdfEngineTest, LastErrorBelongsToTheCallingThread) {
  EXPECT_EQ(load_error("garbage"), static_cast<unsigned long>(FPDF_ERR_FORMAT));
  // 99 is none of the FPDF_ERR codes, so the comparison below fails if the thread did not store a
  // result.
  unsigned long other_thread = 99;
  std::thread([&] { other_thread = FPDF_GetLastError(); }).join();
  // The new thread has not loaded anything, so it sees the success code while this thread still
  // holds the format error. The last check shows that reading the code on one thread does not
  // reset it on another.
  EXPECT_EQ(other_thread, static_cast<unsigned long>(FPDF_ERR_SUCCESS));
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_FORMAT));
}

TEST_F(PdfEngineTest, LoadingNeedsAnInitialisedLibrary) {
  const std::string pdf = build_pdf({three_line_page()});
  // Undoes what SetUp did. The file is valid, so the failure that follows can come only from the
  // state of the library; it is reported as the unknown error, since neither the file nor its
  // format is to blame.
  FPDF_DestroyLibrary();
  EXPECT_EQ(load_error(pdf), static_cast<unsigned long>(FPDF_ERR_UNKNOWN));
  FPDF_InitLibrary();
  FPDF_InitLibrary();  // a second call changes nothing
  // The same bytes load now, after two initialisations in a row, which shows that one
  // FPDF_DestroyLibrary does not bar later use.
  EXPECT_NE(load(pdf).document, nullptr);
}

// --- pages ---------------------------------------------------------------------

TEST_F(PdfEngineTest, PageCountAndPageIndices) {
  // A document without pages is a success with count 0, not an error, so even index 0 is out of
  // range for it.
  Loaded none = load(build_pdf({}));
  ASSERT_NE(none.document, nullptr) << "a document without pages loads";
  EXPECT_EQ(FPDF_GetPageCount(none.document.get()), 0);
  EXPECT_EQ(FPDF_LoadPage(none.document.get(), 0), nullptr);

  // The empty page stands in the middle, so that an index off by one gives a visibly different
  // text for the pages around it.
  Loaded three = load(build_pdf({three_line_page(), Page{}, two_column_page()}));
  ASSERT_NE(three.document, nullptr);
  EXPECT_EQ(FPDF_GetPageCount(three.document.get()), 3);
  // The last valid index is 2, so 3 is the first one past the end. A bad index gives null and
  // leaves the document usable, as the reads below show.
  for (int bad : {-1, 3, 1000}) EXPECT_EQ(FPDF_LoadPage(three.document.get(), bad), nullptr) << bad;
  EXPECT_EQ(page_text(three.document.get(), 2), kTwoColumnText);
  EXPECT_EQ(page_text(three.document.get(), 1), u"");
}

TEST_F(PdfEngineTest, PageSizesInPointsAsDisplayed) {
  struct Case {
    const char* name;
    Page page;
    double width, height;
  };
  // Expected sizes follow from the crop box and the rotation. The box from (10, 20) to (310, 420)
  // is 310 - 10 = 300 wide and 420 - 20 = 400 high. A turn of 90 or 270 degrees swaps the two, so
  // the cropped page turned by 270 is 400 by 300; 180 degrees leaves them as they are.
  Page a4;
  a4.width = 595.28;
  a4.height = 841.89;
  Page turned;
  turned.rotate = 90;
  Page upside_down;
  upside_down.rotate = 180;
  Page cropped;
  cropped.crop_box = std::array<double, 4>{10, 20, 310, 420};
  Page cropped_turned = cropped;
  cropped_turned.rotate = 270;
  const Case cases[] = {
      {"letter", Page{}, 612, 792},     {"A4", a4, 595.28, 841.89},
      {"rotated 90", turned, 792, 612}, {"rotated 180", upside_down, 612, 792},
      {"crop box", cropped, 300, 400},  {"crop box rotated 270", cropped_turned, 400, 300},
  };
  std::vector<Page> pages;
  // Page i of the document is made from case i, which is what lets the loop below use one index
  // for both.
  for (const Case& c : cases) pages.push_back(c.page);
  Loaded loaded = load(build_pdf(pages));
  ASSERT_NE(loaded.document, nullptr);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    PagePtr page(FPDF_LoadPage(loaded.document.get(), i));
    ASSERT_NE(page, nullptr);
    // The tolerance is needed because sizes such as 595.28 have no exact binary form and pass
    // through a float in the F variants.
    EXPECT_NEAR(FPDF_GetPageWidthF(page.get()), c.width, 0.01);
    EXPECT_NEAR(FPDF_GetPageHeightF(page.get()), c.height, 0.01);
    EXPECT_NEAR(FPDF_GetPageWidth(page.get()), c.width, 0.01);
    EXPECT_NEAR(FPDF_GetPageHeight(page.get()), c.height, 0.01);
  }
}

// --- text ----------------------------------------------------------------------

TEST_F(PdfEngineTest, TextInReadingOrderWithPdfiumLineBreaks) {
  // Mixes Chinese text with bytes above 0x7F: the bytes E9 and EF given to text_line must come
  // back as é and ï, so the characters are mapped through the font's encoding and not passed on as
  // raw bytes.
  Page cjk;
  cjk.content = unicode_line(72, 700, 16, u"中文测试") + unicode_line(72, 670, 16, u"第二行，结束。") +
                text_line(72, 640, 12, "Mixed: caf\xE9 na\xEFve");
  Page emoji;
  emoji.content = unicode_line(72, 700, 16, std::u16string(u"smile") + kEmojiCode);
  struct Case {
    const char* name;
    Page page;
    std::u16string text;
  };
  // The columns and the table look alike in the content stream but are read differently: columns
  // one below the other, table cells across the row. A change to the layout rules has to keep both
  // cases.
  const Case cases[] = {
      {"lines in position order", three_line_page(), u"Line one\r\nLine two here\r\nThird line"},
      {"columns one after the other", two_column_page(), kTwoColumnText},
      {"table rows", table_page(), u"Left top Right top\r\nLeft bottom Right bottom"},
      {"CJK and Latin-1", cjk, u"中文测试\r\n第二行，结束。\r\nMixed: café naïve"},
      {"outside the BMP", emoji, u"smile\U0001F600"},
      {"no text", Page{}, u""},
  };
  std::vector<Page> pages;
  for (const Case& c : cases) pages.push_back(c.page);
  Loaded loaded = load(build_pdf(pages));
  ASSERT_NE(loaded.document, nullptr);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Compared as UTF-8 so that a mismatch shows the characters themselves.
    EXPECT_EQ(utf8(page_text(loaded.document.get(), i)), utf8(cases[i].text));
  }
}

TEST_F(PdfEngineTest, CountCharsAndGetTextAgreeWithTheWholePageText) {
  Loaded loaded = load(build_pdf({three_line_page()}));
  ASSERT_NE(loaded.document, nullptr);
  PagePtr page(FPDF_LoadPage(loaded.document.get(), 0));
  TextPagePtr text(FPDFText_LoadPage(page.get()));
  ASSERT_NE(text, nullptr);
  // The indices used below follow from this text: "Line one" takes 0 to 7, its line break 8 and 9,
  // "Line two here" 10 to 22, the next break 23 and 24, and "Third line" 25 to 34, which makes 35
  // units.
  const std::u16string expected = u"Line one\r\nLine two here\r\nThird line";
  ASSERT_EQ(FPDFText_CountChars(text.get()), static_cast<int>(expected.size()));

  // One unit more than the text, since the engine adds a NUL: 36 units here, and 36 is also the
  // result expected from the call.
  std::vector<unsigned short> all(expected.size() + 1, 0xBEEF);
  EXPECT_EQ(FPDFText_GetText(text.get(), 0, static_cast<int>(expected.size()), all.data()),
            static_cast<int>(expected.size()) + 1);
  EXPECT_EQ(std::u16string(all.begin(), all.end() - 1), expected);
  EXPECT_EQ(all.back(), 0);

  struct Case {
    int start, count, result;
    std::u16string text;
  };
  // The result counts the NUL. Start 25 with count 100 is cut to the 10 units left and gives 11.
  // Start 35, just behind the last unit, is still valid and gives only the NUL, so 1; start 36 is
  // outside and gives 0. A count of 0 gives 1, a negative count or start gives 0.
  const Case cases[] = {
      {5, 3, 4, u"one"}, {8, 2, 3, u"\r\n"}, {25, 100, 11, u"Third line"},
      {35, 5, 1, u""},   {36, 1, 0, u""},    {-1, 3, 0, u""},
      {0, -1, 0, u""},   {0, 0, 1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "+" << c.count);
    // The caller has to offer count + 1 units whatever the text holds; 128 covers the largest
    // count used, 100.
    std::vector<unsigned short> buffer(128, 0xBEEF);
    EXPECT_EQ(FPDFText_GetText(text.get(), c.start, c.count, buffer.data()), c.result);
    // With result 0 there is no text and no NUL to look at.
    if (c.result > 0) {
      EXPECT_EQ(std::u16string(buffer.begin(), buffer.begin() + c.result - 1), c.text);
      EXPECT_EQ(buffer[static_cast<std::size_t>(c.result - 1)], 0);
    }
  }
}

TEST_F(PdfEngineTest, EachCharacterHasItsBoxSizeAndFont) {
  Page page;
  page.content = text_line(72, 700, 12, "Hi you") + fixed_pitch_line(100, 600, 10, "ok") +
                 unicode_line(72, 500, 16, std::u16string(u"a") + kEmojiCode);
  Loaded loaded = load(build_pdf({page}));
  ASSERT_NE(loaded.document, nullptr);
  PagePtr pdf_page(FPDF_LoadPage(loaded.document.get(), 0));
  TextPagePtr text(FPDFText_LoadPage(pdf_page.get()));
  ASSERT_NE(text, nullptr);
  // Indices count UTF-16 units: "Hi you" is 0 to 5, a break 6 and 7, "ok" 8 and 9, a break 10 and
  // 11, "a" 12, and the emoji takes 13 and 14 as a surrogate pair, 15 units in all.
  const std::u16string expected = u"Hi you\r\nok\r\na\U0001F600";
  ASSERT_EQ(FPDFText_CountChars(text.get()), static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(FPDFText_GetUnicode(text.get(), static_cast<int>(i)), expected[i]) << i;

  double left = 0, right = 0, bottom = 0, top = 0;
  ASSERT_TRUE(FPDFText_GetCharBox(text.get(), 0, &left, &right, &bottom, &top));  // "H"
  // The line starts at x 72 on the baseline 700. The box is allowed to reach below the baseline,
  // down to 690, and must rise above 705, which holds for a 12 point font without tying the test
  // to exact font metrics.
  EXPECT_NEAR(left, 72, 1);
  EXPECT_GT(right, left + 5);
  EXPECT_LE(bottom, 700);
  EXPECT_GT(bottom, 690);
  EXPECT_GT(top, 705);
  ASSERT_TRUE(FPDFText_GetCharBox(text.get(), 8, &left, &right, &bottom, &top));  // "o" of "ok"
  EXPECT_NEAR(left, 100, 1);
  // At 10 points a character 600 thousandths of the em wide takes 600 / 1000 * 10 = 6 points.
  EXPECT_NEAR(right - left, 6, 0.5);  // Courier: 600 units of the em
  EXPECT_EQ(FPDFText_GetFontSize(text.get(), 0), 12);
  EXPECT_EQ(FPDFText_GetFontSize(text.get(), 8), 10);
  EXPECT_EQ(FPDFText_GetFontSize(text.get(), 12), 16);  // both halves of the pair
  EXPECT_EQ(FPDFText_GetFontSize(text.get(), 13), 16);

  char name[64] = {};
  // Starts at -1 so that the 0 checked below must have been written by the engine.
  int flags = -1;
  // With no buffer the call only tells the size needed, NUL included: 8 for "Courier".
  const unsigned long length = FPDFText_GetFontInfo(text.get(), 8, nullptr, 0, nullptr);
  ASSERT_GT(length, 1u);
  EXPECT_EQ(FPDFText_GetFontInfo(text.get(), 8, name, sizeof name, &flags), length);
  EXPECT_EQ(std::string(name), "Courier");
  EXPECT_EQ(std::string(name).size() + 1, length);
  EXPECT_EQ(flags, 0);
  // Overwrites the name found before, so that the next call, whose buffer of 3 bytes is smaller
  // than the 8 needed, can be seen to copy nothing rather than a shortened name.
  std::fill(std::begin(name), std::end(name), 'x');
  EXPECT_EQ(FPDFText_GetFontInfo(text.get(), 8, name, 3, nullptr), length);  // too small: untouched
  EXPECT_EQ(name[0], 'x');

  // The separators the engine made (the space, the line break) have no box
  // and no font; bad indices and handles fail.
  for (int index : {2, 6, 7, -1, static_cast<int>(expected.size())}) {
    // Index 2 is the space in "Hi you", 6 and 7 are the first line break, and the last value is
    // one past the text.
    SCOPED_TRACE(index);
    EXPECT_FALSE(FPDFText_GetCharBox(text.get(), index, &left, &right, &bottom, &top));
    EXPECT_EQ(FPDFText_GetFontSize(text.get(), index), 0);
    EXPECT_EQ(FPDFText_GetFontInfo(text.get(), index, name, sizeof name, nullptr), 0u);
  }
  EXPECT_EQ(FPDFText_GetUnicode(text.get(), -1), 0u);
  EXPECT_EQ(FPDFText_GetUnicode(nullptr, 0), 0u);
  EXPECT_FALSE(FPDFText_GetCharBox(nullptr, 0, &left, &right, &bottom, &top));
  // One null output pointer is enough to make the call fail, even for a character that has a box.
  EXPECT_FALSE(FPDFText_GetCharBox(text.get(), 0, nullptr, &right, &bottom, &top));
}

// The characters of a text page one index at a time, as the PDFium calls
// tell them, in the form VBPDFText_GetChars gives them.
std::vector<VBPDF_TEXTCHAR> chars_by_index(FPDF_TEXTPAGE text, std::vector<std::string>& names) {
  // Builds the slow counterpart of VBPDFText_GetChars from the single-character calls, so that the
  // two can be compared. The font_name pointers lead into `names`, which the caller must keep
  // unchanged for as long as it uses the result.
  std::vector<VBPDF_TEXTCHAR> out;
  const int count = FPDFText_CountChars(text);
  // Growing the vector later would move the strings, and a short name such as "Courier" can be
  // stored inside the string object itself, so earlier c_str() pointers would dangle. At most one
  // name is added per index, so `count` is enough.
  names.reserve(static_cast<std::size_t>(std::max(count, 0)));  // the entries point into it
  for (int i = 0; i < count; ++i) {
    VBPDF_TEXTCHAR c{FPDFText_GetUnicode(text, i), 0, 0, 0, 0, 0, 0, nullptr};
    // The index calls work in UTF-16 units, the bulk call in whole characters, so a pair is joined
    // here. Box, size and font are then taken from the index of its first half.
    if (c.code >= 0xD800 && c.code < 0xDC00)
      c.code = 0x10000 + ((c.code - 0xD800) << 10) + (FPDFText_GetUnicode(text, i + 1) - 0xDC00);
    c.has_box = FPDFText_GetCharBox(text, i, &c.left, &c.right, &c.bottom, &c.top);
    c.font_size = FPDFText_GetFontSize(text, i);
    if (const unsigned long length = FPDFText_GetFontInfo(text, i, nullptr, 0, nullptr); length > 0) {
      // The length includes the NUL but a std::string keeps its own, hence length - 1. The second
      // call may write all `length` bytes, because its last one is a zero that lands on the
      // string's terminator.
      names.emplace_back(length - 1, '\0');
      FPDFText_GetFontInfo(text, i, names.back().data(), length, nullptr);
      c.font_name = names.back().c_str();
    }
    out.push_back(c);
    // A code above 0xFFFF can only come from a joined pair, whose second half must not become an
    // entry of its own.
    if (c.code > 0xFFFF) ++i;
  }
  return out;
}

TEST_F(PdfEngineTest, CharactersInOneCallAgreeWithThemOneByOne) {
  Page mixed;
  mixed.content = text_line(72, 700, 12, "Hi you") + fixed_pitch_line(100, 600, 10, "ok") +
                  unicode_line(72, 500, 16, std::u16string(u"a") + kEmojiCode + u" 中文");
  Loaded loaded = load(build_pdf({mixed, two_column_page(), table_page(), Page{}}));
  ASSERT_NE(loaded.document, nullptr);
  for (int index = 0; index < 4; ++index) {
    SCOPED_TRACE(index);
    PagePtr page(FPDF_LoadPage(loaded.document.get(), index));
    TextPagePtr text(FPDFText_LoadPage(page.get()));
    ASSERT_NE(text, nullptr);
    // The number of characters, not of UTF-16 units: a pair counts once, so on the first page this
    // is one less than FPDFText_CountChars.
    const int count = VBPDFText_GetChars(text.get(), nullptr, 0);
    // One entry more than needed, all with a marker code, so that writing past the end of the
    // offered space would show.
    std::vector<VBPDF_TEXTCHAR> bulk(static_cast<std::size_t>(count) + 1,
                                     VBPDF_TEXTCHAR{0xBEEF, 7, 0, 0, 0, 0, 0, nullptr});
    // The empty page has count 0 and is left out, since a buffer of 1 would not be short for it.
    if (count > 1) {  // a short buffer takes what fits; the count is the whole page's
      EXPECT_EQ(VBPDFText_GetChars(text.get(), bulk.data(), 1), count);
      EXPECT_EQ(bulk[1].code, 0xBEEFu);
    }
    EXPECT_EQ(VBPDFText_GetChars(text.get(), bulk.data(), count + 1), count);
    // Although count + 1 entries were offered, the last one must stay as it was: unlike the text
    // calls, this one adds no terminating entry. It is dropped next so that both vectors have the
    // same length.
    EXPECT_EQ(bulk.back().code, 0xBEEFu);
    bulk.pop_back();
    // Declared before `single`, whose entries point into it, so it also outlives them.
    std::vector<std::string> names;
    const std::vector<VBPDF_TEXTCHAR> single = chars_by_index(text.get(), names);
    ASSERT_EQ(bulk.size(), single.size());
    for (std::size_t i = 0; i < single.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(bulk[i].code, single[i].code);
      EXPECT_EQ(bulk[i].has_box, single[i].has_box);
      // Puts the five numbers into one array to compare them in one step. They are compared
      // exactly, without a tolerance, since both ways of asking must give the same values.
      const auto measures = [](const VBPDF_TEXTCHAR& c) {
        return std::array<double, 5>{c.left, c.right, c.bottom, c.top, c.font_size};
      };
      EXPECT_EQ(measures(bulk[i]), measures(single[i]));
      // First both names must be known or both unknown; only then are the texts compared.
      EXPECT_EQ(bulk[i].font_name == nullptr, single[i].font_name == nullptr);
      if (bulk[i].font_name != nullptr && single[i].font_name != nullptr) {
        EXPECT_STREQ(bulk[i].font_name, single[i].font_name);
      }
    }
    if (index == 0) {
      ASSERT_GT(count, 12);
      EXPECT_EQ(bulk[13].code, 0x1F600u);  // after "Hi you\r\nok\r\na": the pair as one
      EXPECT_STREQ(bulk[8].font_name, "Courier");
    }
  }
  EXPECT_EQ(VBPDFText_GetChars(nullptr, nullptr, 0), -1);
}

// Opening again takes no password, so the encrypted case shows that the second document can be
// opened with what the first one already holds.
TEST_F(PdfEngineTest, ADocumentOpenedAgainReadsAlikeAndLivesApart) {
  const std::string plain = build_pdf({three_line_page(), two_column_page()});
  const std::u16string first_page = u"Line one\r\nLine two here\r\nThird line";
  struct Case {
    const char* name;
    std::string bytes;
    const char* password;
  };
  const Case cases[] = {
      {"plain", plain, nullptr},
      {"encrypted", encrypt_with_qpdf(plain, "user-secret", "owner-secret"), "user-secret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded loaded = load(c.bytes, c.password);
    ASSERT_NE(loaded.document, nullptr);
    Document again(VBPDF_OpenAgain(loaded.document.get()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_SUCCESS));
    // The first one closed (with its file), the second reads on.
    loaded.document.reset();
    // With the first document and the file's bytes both gone, the second can no longer depend on
    // the reader callback or on the first handle.
    loaded.file.reset();
    EXPECT_EQ(FPDF_GetPageCount(again.get()), 2);
    EXPECT_EQ(page_text(again.get(), 0), first_page);
    EXPECT_EQ(page_text(again.get(), 1), kTwoColumnText);
  }
  EXPECT_EQ(VBPDF_OpenAgain(nullptr), nullptr);
  // The test leaves the library destroyed on purpose, to show that loading is refused again after
  // documents have been in use; SetUp puts that right for the next test.
  FPDF_DestroyLibrary();
  Loaded loaded = load(plain);
  EXPECT_EQ(loaded.document, nullptr);
}

// What this thread has read from files so far, by the kernel's count.
std::uint64_t bytes_read_by_this_thread() {
  // Linux keeps a pair of a label and a number per line here. The rchar entry counts the bytes
  // that read calls handed to the thread, from the page cache as well as from disk, so the result
  // does not depend on what is cached. It does not see another thread's reads or access through a
  // memory mapping.
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "no rchar in /proc/thread-self/io";
  return 0;
}

// Listing the folder needs a descriptor of its own, which is counted as well. That adds the same
// amount on each call, so results can be compared with each other but are not the exact number in
// use by the rest of the program.
std::size_t open_descriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

// A unique_ptr needs a pointer, so the descriptor number lives in a small heap object; both the
// descriptor and that object are released here.
struct FdClose {
  void operator()(int* fd) const {
    ::close(*fd);
    delete fd;
  }
};
using Fd = std::unique_ptr<int, FdClose>;
// A folder can be opened this way too, which one of the failure cases relies on. A failed open is
// recorded but still returns an object holding -1, which the engine then has to refuse.
Fd open_read_only(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  return Fd(new int(fd));
}

TEST_F(PdfEngineTest, ADocumentFromADescriptorIsReadAsItsPagesNeedIt) {
  // The second page's content is 8 MB of comment: opening the document and
  // reading the first page must not read it.
  Page big = two_column_page();
  // 8 << 20 is 8388608 bytes. They belong to a PDF comment in the content stream, so they have to
  // be read to find the page's text but add nothing to it.
  big.content += "% " + std::string(8 << 20, 'x') + "\n";
  const TempDir dir;
  const std::filesystem::path path = dir.path() / "big.pdf";
  write_file(path, build_pdf({three_line_page(), big}));
  // Taken before the inner block, which closes its descriptor and documents at its end, so that
  // the count after it must be the same again.
  const std::size_t descriptors = open_descriptors();
  {
    const Fd fd = open_read_only(path);
    // The differences below are taken against this value. They hold only while the engine reads
    // the file on the calling thread and with read calls.
    const std::uint64_t before = bytes_read_by_this_thread();
    Document document(VBPDF_LoadFdDocument(*fd));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_SUCCESS));
    EXPECT_EQ(FPDF_GetPageCount(document.get()), 2);
    EXPECT_EQ(page_text(document.get(), 0), u"Line one\r\nLine two here\r\nThird line");
    // Less than 1 MiB for opening, counting the pages and reading the first one proves that the 8
    // MiB stream was left alone. The second page then has to push the total above 8 MiB, which
    // shows that the measurement really sees the engine's reads.
    EXPECT_LT(bytes_read_by_this_thread() - before, std::uint64_t{1} << 20);
    EXPECT_EQ(page_text(document.get(), 1), kTwoColumnText);
    EXPECT_GT(bytes_read_by_this_thread() - before, std::uint64_t{8} << 20);

    // The engine reads through descriptors of its own: the caller's may go,
    // and the document, and one opened again from it, read on.
    Document again(VBPDF_OpenAgain(document.get()));
    ASSERT_NE(again, nullptr);
    // The second document has to read the large page again by itself, as the first one is closed
    // now.
    document.reset();
    EXPECT_EQ(page_text(again.get(), 1), kTwoColumnText);
    // F_GETFD fails with -1 on a closed descriptor, so this shows that closing the engine's
    // document did not close the caller's descriptor along with it.
    EXPECT_NE(fcntl(*fd, F_GETFD), -1);  // the caller's descriptor is still open
  }
  EXPECT_EQ(open_descriptors(), descriptors);  // none left behind
}

TEST_F(PdfEngineTest, ADescriptorThatIsNoPdfOrNoFileFails) {
  const TempDir dir;
  write_file(dir.path() / "garbage.pdf", "garbage");
  write_file(dir.path() / "locked.pdf",
             encrypt_with_qpdf(build_pdf({three_line_page()}), "user-secret", "owner-secret"));
  write_file(dir.path() / "empty.pdf", "");
  // Counted once the files are written, so that the final comparison covers only what the loads
  // open; each failing load has to close whatever it opened.
  const std::size_t descriptors = open_descriptors();
  struct Case {
    const char* name;
    std::filesystem::path path;
    unsigned long error;
  };
  // The same codes as for a load through a callback. The folder opens as a descriptor but cannot
  // be read as a file, so it is a file error and not a format error.
  const Case cases[] = {
      {"not a pdf", dir.path() / "garbage.pdf", FPDF_ERR_FORMAT},
      {"empty", dir.path() / "empty.pdf", FPDF_ERR_FORMAT},
      {"needs a password", dir.path() / "locked.pdf", FPDF_ERR_PASSWORD},
      {"a folder", dir.path(), FPDF_ERR_FILE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fd fd = open_read_only(c.path);
    EXPECT_EQ(VBPDF_LoadFdDocument(*fd), nullptr);
    EXPECT_EQ(FPDF_GetLastError(), c.error);
    // The caller keeps its descriptor after a failure just as after a success.
    EXPECT_NE(fcntl(*fd, F_GETFD), -1);
  }
  EXPECT_EQ(VBPDF_LoadFdDocument(-1), nullptr);
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_FILE));
  EXPECT_EQ(open_descriptors(), descriptors);
}

TEST_F(PdfEngineTest, AFileCutShortWhileOpenNeverCrashes) {
  Page big = two_column_page();
  big.content += "% " + std::string(1 << 20, 'x') + "\n";
  const TempDir dir;
  const std::filesystem::path path = dir.path() / "cut.pdf";
  const std::string bytes = build_pdf({three_line_page(), big});
  write_file(path, bytes);
  const Fd fd = open_read_only(path);
  // The document is opened while the file is whole; only what the engine reads later meets the
  // shortened file.
  Document document(VBPDF_LoadFdDocument(*fd));
  ASSERT_NE(document, nullptr);
  // Cut inside the second page's content, after its start.
  std::filesystem::resize_file(path, bytes.find("% xxx") + 10);
  // What the pages still yield is left open: a page or its text may be missing, and the pixels are
  // not compared. The test asks only that each call returns and that a text page that exists has a
  // valid count.
  for (int index = 0; index < 2; ++index) {
    PagePtr page(FPDF_LoadPage(document.get(), index));
    if (!page) continue;  // a page whose object is gone is no page
    TextPagePtr text(FPDFText_LoadPage(page.get()));
    if (text) {
      EXPECT_GE(FPDFText_CountChars(text.get()), 0);
    }
    BitmapPtr bitmap(FPDFBitmap_Create(60, 80, 0));
    ASSERT_NE(bitmap, nullptr);
    FPDF_RenderPageBitmap(bitmap.get(), page.get(), 0, 0, 60, 80, 0, 0);
  }
}

TEST_F(PdfEngineTest, ALineRunningPastThePageEdgeLosesNoLineAfterIt) {
  Page page;
  // At 9 points the first line starts at x 72 and is too long for the page width of 612. The two
  // lines below it lie wholly on the page.
  page.content = text_line(72, 120, 9,
                           "1 A note whose address http://www.example.org/a/very/long/address/that/runs/on/and/on/"
                           "past/the/right/edge/of/the/page/index.html ends outside") +
                 text_line(72, 109, 9, "second line of the note") + text_line(72, 98, 9, "third line of the note");
  Loaded loaded = load(build_pdf({page}));
  ASSERT_NE(loaded.document, nullptr);
  const std::string text = utf8(page_text(loaded.document.get(), 0));
  // Only the start of the long line is checked, because how much of the part beyond the edge is
  // kept is left open. The two lines after it must be complete and each start on a line of its
  // own.
  EXPECT_TRUE(text.starts_with("1 A note whose address http://www.example.org/")) << text;
  EXPECT_TRUE(text.ends_with("\r\nsecond line of the note\r\nthird line of the note")) << text;
}

TEST_F(PdfEngineTest, BoundedTextKeepsWhatTheRectangleCovers) {
  Loaded loaded = load(build_pdf({two_column_page(), three_line_page()}));
  ASSERT_NE(loaded.document, nullptr);
  // The cases below hold plain handles, so these owners have to live until the loop is done.
  PagePtr columns(FPDF_LoadPage(loaded.document.get(), 0));
  PagePtr lines(FPDF_LoadPage(loaded.document.get(), 1));
  TextPagePtr columns_text(FPDFText_LoadPage(columns.get()));
  TextPagePtr lines_text(FPDFText_LoadPage(lines.get()));
  struct Case {
    const char* name;
    FPDF_TEXTPAGE text;
    double left, top, right, bottom;
    std::u16string expected;
  };
  // The columns start at x 72 and 320, so an edge at 300 parts them. The band from 690 to 685
  // meets only the baseline 686. The band from 705 to 699 meets the first lines of both columns,
  // on 700 and 695, but not the one on 686. An edge at x 119 cuts "here" off the second line and
  // leaves the other two whole.
  const Case cases[] = {
      {"left column", columns_text.get(), 0, 792, 300, 0,
       u"The left column has text that runs\r\nover four lines in a narrow block\r\n"
       u"which a reader takes first before\r\nmoving to the right column."},
      {"right column", columns_text.get(), 300, 792, 612, 0,
       u"The right column starts a bit lower\r\nand has a second line of its text\r\nand a third one"},
      {"edges given bottom up", columns_text.get(), 612, 0, 300, 792,
       u"The right column starts a bit lower\r\nand has a second line of its text\r\nand a third one"},
      {"one line of a column", columns_text.get(), 0, 690, 300, 685, u"over four lines in a narrow block"},
      {"the top of both columns", columns_text.get(), 0, 705, 612, 699,
       u"The left column has text that runs\r\nThe right column starts a bit lower"},
      {"one line", lines_text.get(), 0, 690, 612, 676, u"Line two here"},
      {"one word", lines_text.get(), 70, 710, 96, 695, u"Line"},
      {"left part of every line", lines_text.get(), 70, 712, 119, 655, u"Line one\r\nLine two\r\nThird line"},
      {"empty area", lines_text.get(), 400, 500, 500, 400, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8(bounded_text(c.text, c.left, c.top, c.right, c.bottom)), utf8(c.expected));
  }
}

TEST_F(PdfEngineTest, BoundedTextBufferSizes) {
  Loaded loaded = load(build_pdf({three_line_page()}));
  PagePtr page(FPDF_LoadPage(loaded.document.get(), 0));
  TextPagePtr text(FPDFText_LoadPage(page.get()));
  ASSERT_NE(text, nullptr);
  const std::u16string whole = u"Line one\r\nLine two here\r\nThird line";
  // The text has 35 units, so the NUL fits only from a buflen of 36 on.
  const int n = static_cast<int>(whole.size());
  struct Case {
    int buflen, result, copied;
    bool nul;
  };
  // A buflen of 0 or less only asks for the count. With 4 the first four units are copied without
  // a NUL, and with exactly n there is no room for it either. From n + 1 on the result is n + 1,
  // and a larger buffer does not raise it.
  const Case cases[] = {
      {0, n, 0, false}, {-5, n, 0, false},       {4, 4, 4, false},
      {n, n, n, false}, {n + 1, n + 1, n, true}, {n + 10, n + 1, n, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buflen);
    // Larger than the largest buflen used, n + 10, so that the unit behind the copied text can be
    // checked in each case.
    std::vector<unsigned short> buffer(static_cast<std::size_t>(n) + 16, 0xBEEF);
    EXPECT_EQ(FPDFText_GetBoundedText(text.get(), 0, 792, 612, 0, buffer.data(), c.buflen), c.result);
    EXPECT_EQ(std::u16string(buffer.begin(), buffer.begin() + c.copied),
              whole.substr(0, static_cast<std::size_t>(c.copied)));
    // Right behind the copied units there must be either the NUL or the untouched filler, so a NUL
    // written past buflen would be noticed.
    EXPECT_EQ(buffer[static_cast<std::size_t>(c.copied)], c.nul ? 0 : 0xBEEF);
  }
  // A null buffer asks for the count even when buflen is positive.
  EXPECT_EQ(FPDFText_GetBoundedText(text.get(), 0, 792, 612, 0, nullptr, 50), n);
}

// --- bitmaps -------------------------------------------------------------------

TEST_F(PdfEngineTest, BitmapCreationFormatsAndStrides) {
  struct Case {
    int width, height, format, stride;
    bool made;
    int expected_stride;
  };
  // With stride 0 a line is rounded up to whole 4-byte words: 3 pixels of BGR take 9 bytes and get
  // 12, 5 pixels take 15 and get 16, 3 grey pixels get 4. A given stride is kept when it is large
  // enough, as 40 is, and refused when it is not: 3 pixels of BGRA need 12, so 8 fails, and so
  // does a negative one.
  const Case cases[] = {
      {3, 2, FPDFBitmap_BGRA, 0, true, 12},
      {3, 2, FPDFBitmap_BGRx, 0, true, 12},
      {3, 2, FPDFBitmap_BGR, 0, true, 12},
      {3, 2, FPDFBitmap_Gray, 0, true, 4},
      {5, 1, FPDFBitmap_BGR, 0, true, 16},
      {3, 2, FPDFBitmap_BGRA, 40, true, 40},
      {3, 2, FPDFBitmap_BGRA, 8, false, 0},
      {3, 2, FPDFBitmap_Unknown, 0, false, 0},
      {3, 2, 7, 0, false, 0},
      {0, 2, FPDFBitmap_BGRA, 0, false, 0},
      {3, -1, FPDFBitmap_BGRA, 0, false, 0},
      {3, 2, FPDFBitmap_BGRA, -4, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format << " stride " << c.stride);
    BitmapPtr bitmap(FPDFBitmap_CreateEx(c.width, c.height, c.format, nullptr, c.stride));
    ASSERT_EQ(bitmap != nullptr, c.made);
    if (!bitmap) continue;
    EXPECT_EQ(FPDFBitmap_GetStride(bitmap.get()), c.expected_stride);
    EXPECT_EQ(FPDFBitmap_GetFormat(bitmap.get()), c.format);
    EXPECT_EQ(FPDFBitmap_GetWidth(bitmap.get()), c.width);
    EXPECT_EQ(FPDFBitmap_GetHeight(bitmap.get()), c.height);
    const auto* pixels = static_cast<const unsigned char*>(FPDFBitmap_GetBuffer(bitmap.get()));
    ASSERT_NE(pixels, nullptr);
    // The check runs over stride times height, so the padding at the end of each line has to be
    // zero as well.
    EXPECT_TRUE(std::all_of(pixels, pixels + c.expected_stride * c.height, [](unsigned char b) { return b == 0; }));
  }
  BitmapPtr with_alpha(FPDFBitmap_Create(7, 3, 1));
  BitmapPtr without_alpha(FPDFBitmap_Create(7, 3, 0));
  EXPECT_EQ(FPDFBitmap_GetFormat(with_alpha.get()), FPDFBitmap_BGRA);
  EXPECT_EQ(FPDFBitmap_GetFormat(without_alpha.get()), FPDFBitmap_BGRx);
  EXPECT_EQ(FPDFBitmap_GetStride(with_alpha.get()), 28);
  EXPECT_EQ(FPDFBitmap_Create(0, 3, 1), nullptr);
  // One line takes 400000 bytes, which fits an int, but all lines together take 40000000000, which
  // does not. The size therefore has to be worked out in a wider type before the allocation can
  // fail properly.
  EXPECT_EQ(FPDFBitmap_Create(100000, 100000, 1), nullptr) << "40 GB cannot be allocated";

  // Two lines of 20 bytes for 4 pixels of 4 bytes each, so each line has 4 bytes of padding. The
  // non-zero filler shows that the engine does not clear a buffer it was handed.
  std::vector<unsigned char> external(2 * 20, 0x11);
  BitmapPtr outside(FPDFBitmap_CreateEx(4, 2, FPDFBitmap_BGRA, external.data(), 20));
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(FPDFBitmap_GetBuffer(outside.get()), external.data());
  EXPECT_EQ(FPDFBitmap_GetStride(outside.get()), 20);
  outside.reset();  // the caller's buffer stays the caller's
  EXPECT_EQ(external[0], 0x11);
}

TEST_F(PdfEngineTest, FillRectReplacesPixelsInsideTheBitmap) {
  struct Case {
    int format;
    std::vector<unsigned char> filled;  // one pixel of colour 0x80FF8040
  };
  // The colour splits into alpha 0x80, red 0xFF, green 0x80 and blue 0x40, stored with blue first.
  // BGRx ignores the alpha and stores 0xFF in its fourth byte. Grey is (255 * 30 + 128 * 59 + 64 *
  // 11) / 100 = 15906 / 100 = 159 in whole numbers.
  const Case cases[] = {
      {FPDFBitmap_BGRA, {0x40, 0x80, 0xFF, 0x80}},
      {FPDFBitmap_BGRx, {0x40, 0x80, 0xFF, 0xFF}},
      {FPDFBitmap_BGR, {0x40, 0x80, 0xFF}},
      {FPDFBitmap_Gray, {(0xFF * 30 + 0x80 * 59 + 0x40 * 11) / 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    BitmapPtr bitmap(FPDFBitmap_CreateEx(6, 4, c.format, nullptr, 0));
    ASSERT_NE(bitmap, nullptr);
    // Columns -2 to 2 and rows 1 to 10 are asked for; inside the 6 by 4 bitmap that leaves columns
    // 0 to 2 and rows 1 to 3, which is the condition for `inside` below.
    EXPECT_TRUE(FPDFBitmap_FillRect(bitmap.get(), -2, 1, 5, 10, 0x80FF8040));  // clipped
    // A negative width is an empty rectangle, not one that extends to the left. The call still
    // returns true, as the bitmap handle is good.
    EXPECT_TRUE(FPDFBitmap_FillRect(bitmap.get(), 5, 0, -3, 2, 0xFFFFFFFF));   // empty: nothing
    const auto* pixels = static_cast<const unsigned char*>(FPDFBitmap_GetBuffer(bitmap.get()));
    const int stride = FPDFBitmap_GetStride(bitmap.get());
    // The expected pixel has one entry per byte, so its length is also the format's pixel size.
    const std::size_t bpp = c.filled.size();
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) {
        const bool inside = x < 3 && y >= 1;
        const unsigned char* p = pixels + y * stride + static_cast<int>(bpp) * x;
        const std::vector<unsigned char> got(p, p + bpp);
        // Pixels outside the rectangle must still hold the zero bytes they were created with.
        EXPECT_EQ(got, inside ? c.filled : std::vector<unsigned char>(bpp, 0)) << x << "," << y;
      }
    }
  }
}

// --- rendering -----------------------------------------------------------------

// A pixel of a 4-byte bitmap as {byte 0, 1, 2, 3}.
std::array<unsigned char, 4> pixel_at(FPDF_BITMAP bitmap, int x, int y) {
  // Lines are stored top first and `y` counts downwards. Coordinates are not checked, so callers
  // must stay inside the bitmap, and the factor 4 makes this fit for BGRA and BGRx only.
  const auto* p =
      static_cast<const unsigned char*>(FPDFBitmap_GetBuffer(bitmap)) + y * FPDFBitmap_GetStride(bitmap) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

using Bgra = std::array<unsigned char, 4>;
// Bytes are in the order blue, green, red, alpha, so red has its 255 in the third place.
constexpr Bgra kWhite{255, 255, 255, 255};
constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kBlue{255, 0, 0, 255};
constexpr Bgra kGreen{0, 255, 0, 255};

// Points of render_page() in a 400 x 200 bitmap (2 pixels per point).
struct RenderPoints {
  // A page point (x, y) lies at pixel (2 * x, 2 * (100 - y)), since the page counts from the
  // bottom and the bitmap from the top. For the square that is (2 * 177, 2 * 23) = (354, 46).
  // These numbers have to follow any change to the page's layout or to the bitmap size.
  static constexpr int kRedX = 100, kRedY = 100;       // page (50, 50)
  static constexpr int kBlankX = 380, kBlankY = 190;   // page (190, 5)
  static constexpr int kSquareX = 354, kSquareY = 46;  // page (177, 77)
  static constexpr int kWidgetX = 244, kWidgetY = 46;  // page (122, 77)
};

// Fills the bitmap with opaque white first, since the engine paints no background and blank parts
// would otherwise stay transparent. The default size shows render_page() at two pixels per point;
// for a quarter turn the caller has to swap width and height.
BitmapPtr render_to_bitmap(FPDF_PAGE page, int flags, int rotate = 0, int width = 400, int height = 200) {
  BitmapPtr bitmap(FPDFBitmap_Create(width, height, 1));
  FPDFBitmap_FillRect(bitmap.get(), 0, 0, width, height, 0xFFFFFFFF);
  FPDF_RenderPageBitmap(bitmap.get(), page, 0, 0, width, height, rotate, flags);
  return bitmap;
}

// Text edges are smoothed and glyph positions depend on the font, so the tests search an area for
// one nearly black, opaque pixel instead of naming its place. The ends x1 and y1 are not part of
// the area. Pure red, blue and green each have a byte of 255 and do not count as dark.
bool has_dark_pixel(FPDF_BITMAP bitmap, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Bgra p = pixel_at(bitmap, x, y);
      if (p[0] < 80 && p[1] < 80 && p[2] < 80 && p[3] == 255) return true;
    }
  return false;
}

TEST_F(PdfEngineTest, RendersBgraWithTextAndAnnotations) {
  Loaded loaded = load(build_pdf({render_page()}));
  ASSERT_NE(loaded.document, nullptr);
  PagePtr page(FPDF_LoadPage(loaded.document.get(), 0));
  using P = RenderPoints;

  BitmapPtr with = render_to_bitmap(page.get(), FPDF_ANNOT);
  EXPECT_EQ(pixel_at(with.get(), P::kRedX, P::kRedY), kRed);
  EXPECT_EQ(pixel_at(with.get(), P::kBlankX, P::kBlankY), kWhite);
  // The text starts at page (110, 20), which is pixel (220, 160), and 24 points are 48 pixels
  // high, so its strokes fall in the area just above that point.
  EXPECT_TRUE(has_dark_pixel(with.get(), 220, 120, 300, 160)) << "the black text";
  EXPECT_FALSE(has_dark_pixel(with.get(), 0, 0, 400, 100)) << "no text elsewhere";
  EXPECT_EQ(pixel_at(with.get(), P::kSquareX, P::kSquareY), kBlue) << "annotation drawn";
  EXPECT_EQ(pixel_at(with.get(), P::kWidgetX, P::kWidgetY), kWhite) << "form field not drawn";

  // Without FPDF_ANNOT the square is left out as well, while the page content is drawn as before.
  BitmapPtr without = render_to_bitmap(page.get(), 0);
  EXPECT_EQ(pixel_at(without.get(), P::kRedX, P::kRedY), kRed);
  EXPECT_EQ(pixel_at(without.get(), P::kSquareX, P::kSquareY), kWhite);
  EXPECT_EQ(pixel_at(without.get(), P::kWidgetX, P::kWidgetY), kWhite);

  // Hiding is for one render only: the annotation comes back.
  BitmapPtr again = render_to_bitmap(page.get(), FPDF_ANNOT);
  // Guards against a render that hides annotations by changing the document and does not undo it,
  // since the page handle is the same for all three renders.
  EXPECT_EQ(pixel_at(again.get(), P::kSquareX, P::kSquareY), kBlue);
}

TEST(PdfEngineFixture, PopplerItselfDrawsTheFormField) {
  // The form field above is left out by the engine, not missing from the file.
  const std::string pdf = build_pdf({render_page()});
  // GLib copies the data here and the document takes its own reference, so this one can be given
  // up straight after the document is made.
  GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
  PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
  g_bytes_unref(bytes);
  ASSERT_NE(document, nullptr);
  PopplerPage* page = poppler_document_get_page(document, 0);
  // One pixel per point, unlike the other render tests. The surface starts out fully transparent,
  // so an opaque green pixel can come only from the page.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
  cairo_t* cr = cairo_create(surface);
  poppler_page_render(page, cr);
  cairo_destroy(cr);
  // Cairo asks for a flush before the pixels of a surface are read directly, so that pending
  // drawing is in memory.
  cairo_surface_flush(surface);
  const unsigned char* p =
      cairo_image_surface_get_data(surface) + 23 * cairo_image_surface_get_stride(surface) + 4 * 122;
  // The point is page (122, 77), so row 100 - 77 = 23. Cairo stores a pixel as one 32-bit number
  // in the machine's byte order, which on a little-endian machine gives blue, green, red, alpha.
  // It is premultiplied, which makes no difference for an opaque pixel.
  EXPECT_EQ((Bgra{p[0], p[1], p[2], p[3]}), kGreen);
  cairo_surface_destroy(surface);
  g_object_unref(page);
  g_object_unref(document);
}

TEST_F(PdfEngineTest, RendersIntoEveryFormatAndByteOrder) {
  Loaded loaded = load(build_pdf({render_page()}));
  PagePtr page(FPDF_LoadPage(loaded.document.get(), 0));
  using P = RenderPoints;
  struct Case {
    const char* name;
    int format, flags;
    std::vector<unsigned char> red, white;
  };
  // 7650 / 100 is 76 in whole numbers: the same weights and the same rounding down as for a filled
  // grey pixel.
  const unsigned char red_grey = 255 * 30 / 100;
  // Reversing the byte order swaps red and blue and leaves alpha in place, which white cannot show
  // and red can. The greyscale flag keeps the format and puts the same grey value into all three
  // colour bytes.
  const Case cases[] = {
      {"BGRA", FPDFBitmap_BGRA, 0, {0, 0, 255, 255}, {255, 255, 255, 255}},
      {"BGRx", FPDFBitmap_BGRx, 0, {0, 0, 255, 255}, {255, 255, 255, 255}},
      {"BGR", FPDFBitmap_BGR, 0, {0, 0, 255}, {255, 255, 255}},
      {"Gray", FPDFBitmap_Gray, 0, {red_grey}, {255}},
      {"BGRA reversed", FPDFBitmap_BGRA, FPDF_REVERSE_BYTE_ORDER, {255, 0, 0, 255}, {255, 255, 255, 255}},
      {"BGR reversed", FPDFBitmap_BGR, FPDF_REVERSE_BYTE_ORDER, {255, 0, 0}, {255, 255, 255}},
      {"BGRA greyscale", FPDFBitmap_BGRA, FPDF_GRAYSCALE, {red_grey, red_grey, red_grey, 255}, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapPtr bitmap(FPDFBitmap_CreateEx(400, 200, c.format, nullptr, 0));
    ASSERT_NE(bitmap, nullptr);
    FPDFBitmap_FillRect(bitmap.get(), 0, 0, 400, 200, 0xFFFFFFFF);
    FPDF_RenderPageBitmap(bitmap.get(), page.get(), 0, 0, 400, 200, 0, c.flags | FPDF_ANNOT);
    const auto* pixels = static_cast<const unsigned char*>(FPDFBitmap_GetBuffer(bitmap.get()));
    const int stride = FPDFBitmap_GetStride(bitmap.get());
    const auto bpp = static_cast<int>(c.red.size());
    // Takes the pixel size from the case, since pixel_at() fits only the 4-byte formats.
    auto at = [&](int x, int y) {
      const unsigned char* p = pixels + y * stride + bpp * x;
      return std::vector<unsigned char>(p, p + bpp);
    };
    EXPECT_EQ(at(P::kRedX, P::kRedY), c.red);
    EXPECT_EQ(at(P::kBlankX, P::kBlankY), c.white);
  }
}

TEST_F(PdfEngineTest, RotationTurnsThePageClockwise) {
  Loaded loaded = load(build_pdf({render_page()}));
  PagePtr page(FPDF_LoadPage(loaded.document.get(), 0));
  struct Case {
    int rotate, width, height;
    int red_x, red_y, other_x, other_y;  // a pixel of the red half, one of the other half
  };
  // For a quarter turn the target is 200 by 400, so the scale stays two pixels per point. With
  // rotate 1 the red half covers rows 0 to 199: (100, 100) is red and (100, 300) is not. With
  // rotate 3 the two change places.
  const Case cases[] = {
      {0, 400, 200, 100, 100, 300, 20},
      {1, 200, 400, 100, 100, 100, 300},  // the left half goes to the top
      {2, 400, 200, 300, 100, 100, 20},   // to the right
      {3, 200, 400, 100, 300, 100, 100},  // to the bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotate);
    BitmapPtr bitmap = render_to_bitmap(page.get(), 0, c.rotate, c.width, c.height);
    EXPECT_EQ(pixel_at(bitmap.get(), c.red_x, c.red_y), kRed);
    // Only "not red" is asked for, so the test does not depend on what is drawn in the other half.
    EXPECT_NE(pixel_at(bitmap.get(), c.other_x, c.other_y), kRed);
  }
}

TEST_F(PdfEngineTest, RenderChangesOnlyTheDisplayRectangleInsideTheBitmap) {
  Loaded loaded = load(build_pdf({render_page()}));
  PagePtr page(FPDF_LoadPage(loaded.document.get(), 0));
  // The same colour as the fill value 0xFF302010, with its bytes in memory order: blue 0x10, green
  // 0x20, red 0x30, alpha 0xFF.
  constexpr Bgra kFill{0x10, 0x20, 0x30, 0xFF};

  BitmapPtr wide(FPDFBitmap_Create(600, 240, 1));
  FPDFBitmap_FillRect(wide.get(), 0, 0, 600, 240, 0xFF302010);
  // The page covers columns 200 to 599 and rows 20 to 219. Page point (50, 50) is therefore at
  // (200 + 100, 20 + 100), and (580, 210) is the blank point (190, 5) of the page.
  FPDF_RenderPageBitmap(wide.get(), page.get(), 200, 20, 400, 200, 0, 0);
  EXPECT_EQ(pixel_at(wide.get(), 100, 100), kFill) << "left of the page";
  EXPECT_EQ(pixel_at(wide.get(), 300, 10), kFill) << "above the page";
  EXPECT_EQ(pixel_at(wide.get(), 300, 120), kRed) << "page (50, 50)";
  EXPECT_EQ(pixel_at(wide.get(), 580, 210), kFill) << "page background is not painted";

  // Partly outside: only the right half of the page lands in the bitmap.
  BitmapPtr small(FPDFBitmap_Create(200, 200, 1));
  FPDFBitmap_FillRect(small.get(), 0, 0, 200, 200, 0xFFFFFFFF);
  // A start of -200 moves everything left by 200 pixels: the square's point goes from column 354
  // to 154, and page x 105 from 210 to 10. The rectangle keeps its full size, so the page is
  // clipped and not squeezed into the bitmap.
  FPDF_RenderPageBitmap(small.get(), page.get(), -200, 0, 400, 200, 0, FPDF_ANNOT);
  EXPECT_EQ(pixel_at(small.get(), 154, 46), kBlue) << "page (177, 77)";
  EXPECT_EQ(pixel_at(small.get(), 10, 100), kWhite) << "page (105, 50)";
  FPDF_RenderPageBitmap(small.get(), page.get(), 500, 500, 400, 200, 0, 0);  // outside: nothing
  FPDF_RenderPageBitmap(small.get(), page.get(), 0, 0, 0, 200, 0, 0);        // empty: nothing
  // The two calls above passed no annotation flag, so the blue pixel also shows that they did not
  // draw the page over it.
  EXPECT_EQ(pixel_at(small.get(), 154, 46), kBlue);
}

TEST_F(PdfEngineTest, RenderKeepsStraightAlphaOnATransparentBitmap) {
  Loaded loaded = load(build_pdf({render_page()}));
  PagePtr page(FPDF_LoadPage(loaded.document.get(), 0));
  BitmapPtr bitmap(FPDFBitmap_Create(400, 200, 1));  // zero bytes: transparent black
  FPDF_RenderPageBitmap(bitmap.get(), page.get(), 0, 0, 400, 200, 0, FPDF_ANNOT);
  EXPECT_EQ(pixel_at(bitmap.get(), RenderPoints::kRedX, RenderPoints::kRedY), kRed);
  EXPECT_EQ(pixel_at(bitmap.get(), RenderPoints::kSquareX, RenderPoints::kSquareY), kBlue);
  // Where the page draws nothing, a transparent bitmap has to stay transparent, with no white
  // added by the engine.
  EXPECT_EQ(pixel_at(bitmap.get(), RenderPoints::kBlankX, RenderPoints::kBlankY), (Bgra{0, 0, 0, 0}));

  BitmapPtr half(FPDFBitmap_Create(400, 200, 1));
  FPDFBitmap_FillRect(half.get(), 0, 0, 400, 200, 0x80FFFFFF);  // half-transparent white
  FPDF_RenderPageBitmap(half.get(), page.get(), 0, 0, 400, 200, 0, 0);
  // White at alpha 0x80 would read 128 in each colour byte if it were left premultiplied. The
  // expected 255 shows that the bitmap comes back in straight form, even for a pixel the page did
  // not touch.
  EXPECT_EQ(pixel_at(half.get(), RenderPoints::kBlankX, RenderPoints::kBlankY), (Bgra{255, 255, 255, 0x80}));
}

// --- handles -------------------------------------------------------------------

TEST_F(PdfEngineTest, HandlesOutliveTheirDocumentInAnyClosingOrder) {
  Loaded loaded = load(build_pdf({render_page(), three_line_page()}));
  PagePtr page(FPDF_LoadPage(loaded.document.get(), 0));
  PagePtr text_source(FPDF_LoadPage(loaded.document.get(), 1));
  TextPagePtr text(FPDFText_LoadPage(text_source.get()));
  // From here on the document is closed while two pages and a text page are still open, and then
  // the page the text came from is closed too. The text page and the other page must go on working
  // from what they keep alive themselves.
  loaded.document.reset();
  text_source.reset();
  EXPECT_EQ(bounded_text(text.get(), 0, 792, 612, 0), u"Line one\r\nLine two here\r\nThird line");
  BitmapPtr bitmap = render_to_bitmap(page.get(), FPDF_ANNOT);
  EXPECT_EQ(pixel_at(bitmap.get(), RenderPoints::kRedX, RenderPoints::kRedY), kRed);
}

TEST_F(PdfEngineTest, EveryFunctionRefusesBadHandles) {
  Loaded loaded = load(build_pdf({three_line_page()}));
  FPDF_DOCUMENT document = loaded.document.get();
  PagePtr page_owner(FPDF_LoadPage(document, 0));
  FPDF_PAGE page = page_owner.get();
  TextPagePtr text_owner(FPDFText_LoadPage(page));
  FPDF_TEXTPAGE text = text_owner.get();
  BitmapPtr bitmap_owner(FPDFBitmap_Create(10, 10, 1));
  FPDF_BITMAP bitmap = bitmap_owner.get();

  // Closed handles: made and closed again.
  Loaded closed_loaded = load(build_pdf({three_line_page()}));
  // release() gives up ownership, so the handle is closed exactly where this test does it and its
  // old value can be used afterwards without the unique_ptr closing it again.
  FPDF_DOCUMENT closed_document = closed_loaded.document.release();
  FPDF_PAGE closed_page = FPDF_LoadPage(closed_document, 0);
  FPDF_TEXTPAGE closed_text = FPDFText_LoadPage(closed_page);
  FPDF_BITMAP closed_bitmap = FPDFBitmap_Create(4, 4, 1);
  FPDFText_ClosePage(closed_text);
  FPDF_ClosePage(closed_page);
  FPDF_CloseDocument(closed_document);
  FPDFBitmap_Destroy(closed_bitmap);

  // Memory the test owns, aligned and filled with zeros, so that a check which looks at it reads
  // valid memory. Its contents are compared at the end of the test.
  alignas(16) static unsigned char foreign[256];  // zeros: no object of ours
  std::memset(foreign, 0, sizeof foreign);
  void* junk = foreign;

  struct Bad {
    const char* name;
    FPDF_DOCUMENT document;
    FPDF_PAGE page;
    FPDF_TEXTPAGE text;
    FPDF_BITMAP bitmap;
  };
  // The third row passes live handles under a wrong type: the page as a document, the text page as
  // a page, the bitmap as a text page and the document as a bitmap. A check that only asks whether
  // an address is known would accept these; the kind has to match as well.
  const Bad bads[] = {
      {"null", nullptr, nullptr, nullptr, nullptr},
      {"foreign memory", static_cast<FPDF_DOCUMENT>(junk), static_cast<FPDF_PAGE>(junk),
       static_cast<FPDF_TEXTPAGE>(junk), static_cast<FPDF_BITMAP>(junk)},
      {"another kind", reinterpret_cast<FPDF_DOCUMENT>(page), reinterpret_cast<FPDF_PAGE>(text),
       reinterpret_cast<FPDF_TEXTPAGE>(bitmap), reinterpret_cast<FPDF_BITMAP>(document)},
      {"closed", closed_document, closed_page, closed_text, closed_bitmap},
  };
  for (const Bad& b : bads) {
    SCOPED_TRACE(b.name);
    unsigned short buffer[8] = {0xBEEF};
    EXPECT_EQ(FPDF_GetPageCount(b.document), 0);
    EXPECT_EQ(FPDF_LoadPage(b.document, 0), nullptr);
    EXPECT_EQ(FPDF_GetPageWidthF(b.page), 0.0f);
    EXPECT_EQ(FPDF_GetPageHeightF(b.page), 0.0f);
    EXPECT_EQ(FPDF_GetPageWidth(b.page), 0.0);
    EXPECT_EQ(FPDF_GetPageHeight(b.page), 0.0);
    EXPECT_EQ(FPDFText_LoadPage(b.page), nullptr);
    EXPECT_EQ(FPDFText_CountChars(b.text), -1);
    EXPECT_EQ(FPDFText_GetText(b.text, 0, 3, buffer), 0);
    EXPECT_EQ(FPDFText_GetBoundedText(b.text, 0, 792, 612, 0, nullptr, 0), 0);
    EXPECT_EQ(FPDFText_GetBoundedText(b.text, 0, 792, 612, 0, buffer, 8), 0);
    // The call above was offered room for 8 units, so the marker shows that a refused call does
    // not even write a NUL.
    EXPECT_EQ(buffer[0], 0xBEEF);
    EXPECT_EQ(FPDFBitmap_FillRect(b.bitmap, 0, 0, 5, 5, 0xFFFFFFFF), 0);
    EXPECT_EQ(FPDFBitmap_GetBuffer(b.bitmap), nullptr);
    EXPECT_EQ(FPDFBitmap_GetWidth(b.bitmap), 0);
    EXPECT_EQ(FPDFBitmap_GetHeight(b.bitmap), 0);
    EXPECT_EQ(FPDFBitmap_GetStride(b.bitmap), 0);
    EXPECT_EQ(FPDFBitmap_GetFormat(b.bitmap), FPDFBitmap_Unknown);
    // The two renders each pair one bad handle with one good one, so both arguments have to be
    // checked.
    FPDF_RenderPageBitmap(b.bitmap, page, 0, 0, 10, 10, 0, FPDF_ANNOT);
    FPDF_RenderPageBitmap(bitmap, b.page, 0, 0, 10, 10, 0, FPDF_ANNOT);
    // For the row of live handles under a wrong type these calls must not close the real objects,
    // and for the closed row they are a second close. The checks after the loop would show either
    // having done damage.
    FPDFText_ClosePage(b.text);
    FPDF_ClosePage(b.page);
    FPDF_CloseDocument(b.document);
    FPDFBitmap_Destroy(b.bitmap);
  }
  EXPECT_TRUE(std::all_of(std::begin(foreign), std::end(foreign), [](unsigned char c) { return c == 0; }))
      << "foreign memory is never written";
  // The live handles survived all of it.
  EXPECT_EQ(FPDF_GetPageCount(document), 1);
  EXPECT_EQ(bounded_text(text, 0, 792, 612, 0), u"Line one\r\nLine two here\r\nThird line");
  EXPECT_EQ(FPDFBitmap_GetWidth(bitmap), 10);
  const Bgra untouched = pixel_at(bitmap, 0, 0);
  // The live bitmap was the target of each render with a bad page, so its pixel must still hold
  // the zero bytes it was created with.
  EXPECT_EQ(untouched, (Bgra{0, 0, 0, 0}));
}

// A handle just found live and then closed, on this thread or another, is
// refused at once: finding a handle again does not always ask the registry.
TEST_F(PdfEngineTest, HandleClosedRightAfterUseIsRefused) {
  Loaded loaded = load(build_pdf({three_line_page()}));
  // Plain handles without an owner, because this test closes them itself and goes on using the old
  // values.
  FPDF_PAGE page = FPDF_LoadPage(loaded.document.get(), 0);
  ASSERT_NE(page, nullptr);
  FPDF_TEXTPAGE text = FPDFText_LoadPage(page);
  ASSERT_NE(text, nullptr);
  EXPECT_GT(FPDFText_CountChars(text), 0);
  // Asked twice so that the second call can take whatever short cut the engine has for a handle it
  // has just found; the close on another thread must put an end to that too.
  EXPECT_GT(FPDFText_CountChars(text), 0);
  // join() makes sure that the close is complete before the next call on this thread.
  std::thread([text] { FPDFText_ClosePage(text); }).join();
  EXPECT_EQ(FPDFText_CountChars(text), -1);

  EXPECT_GT(FPDF_GetPageWidthF(page), 0.0f);
  FPDF_ClosePage(page);
  EXPECT_EQ(FPDF_GetPageWidthF(page), 0.0f);
  EXPECT_EQ(FPDFText_LoadPage(page), nullptr);
}

// --- damaged files -------------------------------------------------------------

// Loads `bytes` and, if that works, reads and renders every page. Must not
// crash; a failure must carry a PDFium code.
void exercise(const std::string& bytes) {
  // The outcome is left open, since a damaged file may still load in part. What is checked is that
  // a failed load has a code from 1 to 6 and that the results of a successful one are consistent.
  Loaded loaded = load(bytes);
  if (!loaded.document) {
    const unsigned long error = FPDF_GetLastError();
    EXPECT_TRUE(error >= FPDF_ERR_UNKNOWN && error <= FPDF_ERR_PAGE) << error;
    return;
  }
  const int pages = FPDF_GetPageCount(loaded.document.get());
  EXPECT_GE(pages, 0);
  for (int i = 0; i < pages; ++i) {
    PagePtr page(FPDF_LoadPage(loaded.document.get(), i));
    // A damaged page may fail to load; the pages after it are tried all the same.
    if (!page) continue;
    TextPagePtr text(FPDFText_LoadPage(page.get()));
    if (text) {
      (void)bounded_text(text.get(), 0, FPDF_GetPageHeightF(page.get()), FPDF_GetPageWidthF(page.get()), 0);
    }
    BitmapPtr bitmap(FPDFBitmap_Create(60, 40, 1));
    FPDFBitmap_FillRect(bitmap.get(), 0, 0, 60, 40, 0xFFFFFFFF);
    FPDF_RenderPageBitmap(bitmap.get(), page.get(), 0, 0, 60, 40, 0, FPDF_ANNOT);
  }
}

// Combines drawings, annotations, plain text and Chinese text, so that damage can strike many
// kinds of objects.
std::string damage_fixture() {
  Page cjk;
  cjk.content = unicode_line(72, 700, 16, u"中文测试") + text_line(72, 600, 12, "after");
  return build_pdf({render_page(), three_line_page(), cjk});
}

TEST_F(PdfEngineTest, TruncatedCopiesNeverCrash) {
  const std::string whole = damage_fixture();
  // A set, because the ranges overlap: length 61, for example, comes from the even steps and from
  // the first 200 lengths.
  std::set<std::size_t> cuts;
  // Steps of 61 bytes cover the whole file without trying each length. The loop below adds the
  // lengths 0 to 199 and the 200 just below the full size, cutting into the header and into the
  // end of the file byte by byte.
  for (std::size_t n = 0; n < whole.size(); n += 61) cuts.insert(n);
  for (std::size_t n = 0; n < 200 && n < whole.size(); ++n) {
    cuts.insert(n);
    cuts.insert(whole.size() - 1 - n);
  }
  for (std::size_t n : cuts) {
    SCOPED_TRACE(n);
    exercise(whole.substr(0, n));
  }
}

TEST_F(PdfEngineTest, CorruptedCopiesNeverCrash) {
  const std::string whole = damage_fixture();
  // The fixed seed makes each run on one standard library damage the same bytes, so the round
  // number in a failure message is enough to repeat it.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> position(0, whole.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 300; ++round) {
    std::string copy = whole;
    // Goes from 1 to 8 and starts again: round 0 changes one byte, round 7 eight, round 8 one. It
    // is an upper bound, since a position may be drawn twice or the new value may equal the old
    // one.
    const int flips = 1 + round % 8;
    for (int i = 0; i < flips; ++i) copy[position(random)] = static_cast<char>(byte(random));
    SCOPED_TRACE(round);
    exercise(copy);
  }
}

// --- concurrency ---------------------------------------------------------------

TEST_F(PdfEngineTest, PagesOfOneDocumentRenderFromTwoThreads) {
  Loaded loaded = load(build_pdf({render_page(), render_page()}));
  ASSERT_NE(loaded.document, nullptr);
  // Each thread loads its own page handle, so the two share only the document. A round counts as
  // good only if both colours and the text are right, which would catch drawing that ends up in
  // the other thread's bitmap.
  auto work = [&](int index, int& good) {
    PagePtr page(FPDF_LoadPage(loaded.document.get(), index));
    for (int i = 0; i < 15; ++i) {
      BitmapPtr bitmap = render_to_bitmap(page.get(), FPDF_ANNOT);
      TextPagePtr text(FPDFText_LoadPage(page.get()));
      if (pixel_at(bitmap.get(), RenderPoints::kSquareX, RenderPoints::kSquareY) == kBlue &&
          pixel_at(bitmap.get(), RenderPoints::kRedX, RenderPoints::kRedY) == kRed &&
          bounded_text(text.get(), 0, 100, 200, 0) == u"Hi")
        ++good;
    }
  };
  // One counter per thread, so no lock is needed. std::ref is required because std::thread copies
  // its arguments. The counters are read only after both joins.
  int good_a = 0, good_b = 0;
  std::thread a(work, 0, std::ref(good_a));
  std::thread b(work, 1, std::ref(good_b));
  a.join();
  b.join();
  EXPECT_EQ(good_a, 15);
  EXPECT_EQ(good_b, 15);
}

TEST_F(PdfEngineTest, TwoOpeningsOfADocumentReadTextFromTwoThreadsAtOnce) {
  std::vector<Page> pages(8, two_column_page());
  // One page differs from its neighbours, so that a text returned for the wrong page would show.
  pages[3] = three_line_page();
  Loaded loaded = load(build_pdf(pages));
  ASSERT_NE(loaded.document, nullptr);
  // A second opening gives each thread a document of its own, so the two can read at the same time
  // instead of taking turns on one document.
  Document again(VBPDF_OpenAgain(loaded.document.get()));
  ASSERT_NE(again, nullptr);
  // Each thread fills its own vector, 5 rounds of 8 pages, so 40 texts. Entry 3 is the differing
  // page of the first round.
  auto work = [&](FPDF_DOCUMENT document, std::vector<std::u16string>& texts) {
    for (int round = 0; round < 5; ++round)
      for (int index = 0; index < 8; ++index) texts.push_back(page_text(document, index));
  };
  std::vector<std::u16string> a_texts, b_texts;
  std::thread a(work, loaded.document.get(), std::ref(a_texts));
  std::thread b(work, again.get(), std::ref(b_texts));
  a.join();
  b.join();
  ASSERT_EQ(a_texts.size(), 40u);
  // Comparing the threads with each other covers all 40 texts; the two checks below tie them to
  // the known right ones, in case both went wrong alike.
  EXPECT_EQ(a_texts, b_texts);
  EXPECT_EQ(a_texts[3], u"Line one\r\nLine two here\r\nThird line");
  EXPECT_EQ(a_texts[4], kTwoColumnText);
}

// --- the library file ----------------------------------------------------------

TEST(PdfEngineLibrary, ExportsExactlyThePdfiumFunctionsAndItsOwnCalls) {
  // Lists the dynamic symbols that the library defines, one per line as address, type and name,
  // which is why the loop below reads three words at a time.
  const RunResult nm = run_program({"nm", "-D", "--defined-only", VB_PDFIUM_LIBRARY});
  ASSERT_EQ(nm.exit_code, 0) << nm.output;
  std::set<std::string> exported;
  std::istringstream lines(nm.output);
  std::string address, type, name;
  while (lines >> address >> type >> name) exported.insert(name);
  const std::set<std::string> expected = {
      "FPDF_InitLibrary",        "FPDF_DestroyLibrary",  "FPDF_GetLastError",     "FPDF_LoadCustomDocument",
      "FPDF_GetPageCount",       "FPDF_CloseDocument",   "FPDF_LoadPage",         "FPDF_ClosePage",
      "FPDF_GetPageWidthF",      "FPDF_GetPageHeightF",  "FPDF_GetPageWidth",     "FPDF_GetPageHeight",
      "FPDFText_LoadPage",       "FPDFText_ClosePage",   "FPDFText_CountChars",   "FPDFText_GetText",
      "FPDFText_GetBoundedText", "FPDFBitmap_Create",    "FPDFBitmap_CreateEx",   "FPDFBitmap_Destroy",
      "FPDFBitmap_FillRect",     "FPDFBitmap_GetBuffer", "FPDFBitmap_GetWidth",   "FPDFBitmap_GetHeight",
      "FPDFBitmap_GetStride",    "FPDFBitmap_GetFormat", "FPDF_RenderPageBitmap", "FPDFText_GetUnicode",
      "FPDFText_GetCharBox",     "FPDFText_GetFontSize", "FPDFText_GetFontInfo",  "VBPDFText_GetChars",
      "VBPDF_OpenAgain",         "VBPDF_LoadFdDocument",
  };
  // The comparison works both ways: a missing function fails, and so does an internal symbol that
  // has become visible. A new exported function has to be added to the list above.
  EXPECT_EQ(exported, expected);
}

}  // namespace
