#include "host/documents/document_reader.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixtures/pdf/decoded_png.h"
#include "tests/fixtures/pdf/pdf_fixtures.h"

namespace vellumbird {
namespace {

namespace fs = std::filesystem;
using namespace pdf_fixtures;
using namespace std::chrono_literals;

const fs::path kFixtures = VB_PDF_FIXTURES_DIR;

// The text, or the failure marked as such, for readable comparisons.
std::string shown(const std::expected<std::string, std::string>& result) {
  return result ? *result : "failure: " + result.error();
}

std::unique_ptr<PdfState> engine_state(const char* library = VB_PDFIUM_LIBRARY) {
  auto engine = load_pdf_engine(library);
  if (!engine) throw std::runtime_error(engine.error());
  engine->initialize();
  return std::make_unique<PdfState>(std::move(*engine));
}

class DocumentReaderTest : public ::testing::Test {
 protected:
  std::expected<std::string, std::string> read(const fs::path& path) {
    return read_document_text(pdf_.get(), path.string());
  }
  std::expected<std::string, std::string> read_pdf(const std::vector<Page>& pages) {
    const fs::path path = dir_.path() / "built.pdf";
    write_file(path, build_pdf(pages));
    return read(path);
  }
  // Page `page` of `path` drawn, as a PNG file.
  std::expected<std::string, std::string> picture(const fs::path& path, int page) {
    std::lock_guard guard(pdf_->lock);
    return render_pdf_page(pdf_->engine, path.string(), page);
  }
  std::unique_ptr<PdfState> pdf_ = engine_state();
  TempDir dir_;
};

TEST(DocumentExtension, TakesTheLastDotOfTheLastComponentLowerCased) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/home/u/Report.PDF", "pdf"},
      {"report.pdf", "pdf"},
      {"/a/a.b.pdf", "pdf"},
      {"letter.DOCX", "docx"},
      {"/x.pdf/notes", std::nullopt},
      {"/a/.pdf", std::nullopt},
      {"image.png", "png"},
      {"name.", ""},
      {"/a/b.Md/", "md"},
      {"/a/b.txt/.", "txt"},
      {"/a/..", std::nullopt},
      {"", std::nullopt},
      {"/a.d/b", std::nullopt},
      {"..txt", "txt"},
      {"/a/b.TxT", "txt"},
  };
  for (const auto& [path, extension] : cases) EXPECT_EQ(document_extension(path), extension) << path;
}

TEST_F(DocumentReaderTest, RefusesDocxAndUnknownFormatsWithoutTouchingTheFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"/nowhere/letter.DOCX", "DOCX 建议使用前端解析"},
      {"/nowhere/a.docx", "DOCX 建议使用前端解析"},
      {"/nowhere/notes", "不支持的格式"},
      {"/nowhere/.pdf", "不支持的格式"},
      {"/nowhere/image.png", "不支持的格式"},
      {"/nowhere/name.", "不支持的格式"},
  };
  for (const auto& [path, text] : cases) EXPECT_EQ(read(path).error(), text) << path;
}

TEST_F(DocumentReaderTest, ReturnsTextAndMarkdownFilesAsStored) {
  const std::string stored = "\xEF\xBB\xBF# Title\r\nline\rnext-\nword \xE4\xB8\xAD\n";
  for (const char* name : {"a.txt", "b.MD"}) {
    write_file(dir_.path() / name, stored);
    EXPECT_EQ(read(dir_.path() / name), stored) << name;
  }
  write_file(dir_.path() / "nul.txt", std::string("a\0b", 3));
  EXPECT_EQ(read(dir_.path() / "nul.txt"), std::string("a\0b", 3));
  write_file(dir_.path() / "empty.md", "");
  EXPECT_EQ(read(dir_.path() / "empty.md"), "");
}

TEST_F(DocumentReaderTest, ReportsUnreadableTextFilesWithTheSystemsWords) {
  EXPECT_EQ(read(dir_.path() / "missing.txt").error(), "No such file or directory (os error 2)");
  fs::create_directory(dir_.path() / "folder.md");
  EXPECT_EQ(read(dir_.path() / "folder.md").error(), "Is a directory (os error 21)");
  ASSERT_EQ(mkfifo((dir_.path() / "pipe.txt").c_str(), 0600), 0);
  EXPECT_EQ(read(dir_.path() / "pipe.txt").error(), "Invalid argument (os error 22)");
  for (const std::string bad : {"\xFF", "ok \xC3", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80"}) {
    write_file(dir_.path() / "bad.txt", bad);
    EXPECT_EQ(read(dir_.path() / "bad.txt").error(), "stream did not contain valid UTF-8");
  }
}

TEST_F(DocumentReaderTest, RefusesPathsWithANulCharacterWhateverTheyEndIn) {
  // open() would stop at the NUL and read /etc/passwd as a text file.
  write_file(dir_.path() / "notes.txt", "notes");
  const std::string kNul("\0", 1);
  for (const std::string& path : {"/etc/passwd" + kNul + ".txt", (dir_.path() / "notes.txt").string() + kNul + ".md",
                                  "/etc/passwd" + kNul + ".pdf", "/etc/passwd" + kNul + ".docx", kNul})
    EXPECT_EQ(shown(read(path)), "failure: path has a NUL character") << path.size();
  // The file opened in place of the named one is held to the same rule.
  EXPECT_EQ(shown(read_document_text(pdf_.get(), "/a/notes.txt", "/etc/passwd" + kNul + "x")),
            "failure: path has a NUL character");
}

TEST_F(DocumentReaderTest, TheNameChoosesTheReaderAndTheFileGivenIsTheOneOpened) {
  write_file(dir_.path() / "blob", "stored under another name");
  EXPECT_EQ(shown(read_document_text(pdf_.get(), "/chosen/notes.MD", (dir_.path() / "blob").string())),
            "stored under another name");
  EXPECT_EQ(shown(read_document_text(pdf_.get(), "/chosen/report.pdf", (kFixtures / "text-pages.pdf").string())),
            shown(read(kFixtures / "text-pages.pdf")));
  EXPECT_EQ(shown(read_document_text(pdf_.get(), "/chosen/blob", (dir_.path() / "blob").string())),
            "failure: 不支持的格式");
}

TEST_F(DocumentReaderTest, RefusesFilesOverTheBudgetOnTheirSizeAlone) {
  // Sparse files: a read of them would take gigabytes; the refusal takes none.
  const fs::path huge_text = dir_.path() / "huge.txt";
  const fs::path huge_markdown = dir_.path() / "huge.md";
  const fs::path huge_pdf = dir_.path() / "huge.pdf";
  for (const fs::path& path : {huge_text, huge_markdown, huge_pdf}) {
    write_file(path, "");
    fs::resize_file(path, std::uintmax_t{10} << 30);
  }
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(shown(read(huge_text)),
            "failure: file is larger than the 64 MiB limit of text and Markdown files: 10737418240 bytes");
  EXPECT_EQ(shown(read(huge_markdown)),
            "failure: file is larger than the 64 MiB limit of text and Markdown files: 10737418240 bytes");
  EXPECT_EQ(shown(read(huge_pdf)), "failure: file is larger than the 512 MiB limit of PDF files: 10737418240 bytes");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);

  // The limits are inclusive: a file of exactly the limit is read.
  const DocumentLimits limits{.text_file_bytes = 1000, .pdf_file_bytes = fs::file_size(kFixtures / "mixed.pdf")};
  const std::string at_limit = (dir_.path() / "at-limit.txt").string();
  write_file(at_limit, std::string(1000, 'x'));
  EXPECT_EQ(read_document_text(pdf_.get(), at_limit, at_limit, limits)->size(), 1000u);
  write_file(at_limit, std::string(1001, 'x'));
  EXPECT_EQ(shown(read_document_text(pdf_.get(), at_limit, at_limit, limits)),
            "failure: file is larger than the 1000 bytes limit of text and Markdown files: 1001 bytes");
  const std::string mixed = (kFixtures / "mixed.pdf").string();
  EXPECT_TRUE(read_document_text(pdf_.get(), mixed, mixed, limits).has_value());
  const std::string other = (kFixtures / "text-pages.pdf").string();
  const DocumentLimits one_byte_less{.pdf_file_bytes = fs::file_size(other) - 1};
  EXPECT_EQ(shown(read_document_text(pdf_.get(), other, other, one_byte_less)),
            "failure: file is larger than the " + std::to_string(fs::file_size(other) - 1) +
                " bytes limit of PDF files: " + std::to_string(fs::file_size(other)) + " bytes");
}

TEST_F(DocumentReaderTest, StopsAPdfWhoseTextOutgrowsTheBudgetAtThatPage) {
  // mixed.pdf: a text page (19 bytes counted), a scanned page (its marker,
  // 15 bytes), then a text page.
  const std::string mixed = (kFixtures / "mixed.pdf").string();
  const auto whole = read(mixed);
  ASSERT_TRUE(whole.has_value()) << whole.error();
  EXPECT_EQ(shown(read_document_text(pdf_.get(), mixed, mixed, {.pdf_text_bytes = 30})),
            "failure: document text is larger than the 30 bytes limit at page 2 of 3");
  EXPECT_EQ(shown(read_document_text(pdf_.get(), mixed, mixed, {.pdf_text_bytes = whole->size() + 1})), *whole);
  // The lock is free again after the refusal.
  EXPECT_TRUE(pdf_->lock.try_lock());
  pdf_->lock.unlock();
}

TEST_F(DocumentReaderTest, ReadsTheTextOfEveryFixture) {
  const std::pair<const char*, const char*> cases[] = {
      // The first page ends with a short line at a sentence end: the next
      // page starts a paragraph.
      {"text-pages.pdf",
       "First page of the report.\nIt has a line that goes on, and ends here.\n\nSecond page.\none, two\n"},
      // The engine reads carriage returns and line feeds inside a line as
      // spaces; its own line breaks ("\r\n") become line feeds.
      {"line-ends.pdf", "Windows line end lone return\nThe end. Next\n"},
      {"hyphenated.pdf", "An example of a hyphenated word; Exam-\nPle stays.\n"},
      {"cjk.pdf", "\u4E2D\u6587\n\u5B57\u3002\n\u4E0B\u4E00\u884C\nEnglish\n"},
      {"no-pages.pdf", ""},
  };
  for (const auto& [name, text] : cases) {
    EXPECT_EQ(shown(read(kFixtures / name)), text) << name;
  }
}

TEST_F(DocumentReaderTest, ReportsDocumentsThatCannotBeOpenedOrLoaded) {
  EXPECT_EQ(read(kFixtures / "encrypted.pdf").error(), "PdfiumLibraryInternalError(PasswordError)");
  EXPECT_EQ(read(kFixtures / "truncated.pdf").error(), "PdfiumLibraryInternalError(FormatError)");
  EXPECT_EQ(read(dir_.path() / "missing.pdf").error(),
            "IoError(Os { code: 2, kind: NotFound, message: \"No such file or directory\" })");
  fs::create_directory(dir_.path() / "folder.pdf");
  EXPECT_EQ(read(dir_.path() / "folder.pdf").error(),
            "IoError(Os { code: 21, kind: IsADirectory, message: \"Is a directory\" })");
  write_file(dir_.path() / "not.pdf", "plain text, not a PDF");
  EXPECT_EQ(read(dir_.path() / "not.pdf").error(), "PdfiumLibraryInternalError(FormatError)");
}

TEST_F(DocumentReaderTest, NamesPagesWithoutTextInMarkersAndDrawsThemOnRequest) {
  // The marker's line feed became a space: the next page starts with "a".
  EXPECT_EQ(shown(read(kFixtures / "mixed.pdf")), "Before the scan.\n[IMAGE_PAGE:2] after the scan.\n");
  for (const char* name : {"scan.pdf", "spaces-only.pdf"}) {
    EXPECT_EQ(shown(read(kFixtures / name)), "[IMAGE_PAGE:1]\n") << name;
    const auto png = picture(kFixtures / name, 1);
    ASSERT_TRUE(png.has_value()) << name << ": " << png.error();
    const DecodedPng decoded = decode_png(*png);
    ASSERT_TRUE(decoded.ok) << name;
    EXPECT_EQ(decoded.width, 800);
    EXPECT_EQ(decoded.height, 1035);  // 792 * 800 / 612 = 1035.29
  }
  // The scan's red stamp sits in its lower right, on grey paper.
  const DecodedPng scan = decode_png(*picture(kFixtures / "scan.pdf", 1));
  const std::uint32_t stamp = scan.pixel(800 * 235 / 300, 1035 - 1035 * 50 / 388);
  EXPECT_GT(stamp >> 24, 200u);
  EXPECT_LT((stamp >> 16) & 0xFF, 60u);
  EXPECT_EQ(stamp & 0xFF, 0xFFu);
}

TEST_F(DocumentReaderTest, ReadingDrawsNoPage) {
  // This ribbon of a page would be 80,000 pixels tall at 800 pixels wide:
  // drawing it fails, so a read that names it drew nothing.
  Page ribbon;
  ribbon.width = 10;
  ribbon.height = 1000;
  EXPECT_EQ(shown(read_pdf({ribbon})), "[IMAGE_PAGE:1]\n");
  EXPECT_EQ(shown(picture(dir_.path() / "built.pdf", 1)), "failure: PdfiumLibraryInternalError(PageError)");
}

TEST_F(DocumentReaderTest, DrawsPagePicturesInTrueColoursWithAnnotationsOnWhite) {
  Page page;
  page.width = 400;  // scale 2: 800 x 200.5, rounded up to 201
  page.height = 100.25;
  page.content = filled_rect(0, 0, 100, 50, 1, 0, 0) + filled_rect(300, 0, 100, 50, 0, 0, 1);
  Annotation square;
  square.subtype = "Square";
  square.rect = {150, 0, 250, 50};
  square.appearance = "0 1 0 rg 0 0 100 50 re f";
  page.annotations.push_back(square);
  ASSERT_EQ(shown(read_pdf({page})), "[IMAGE_PAGE:1]\n");
  const auto drawn = picture(dir_.path() / "built.pdf", 1);
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  const DecodedPng png = decode_png(*drawn);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 800);
  EXPECT_EQ(png.height, 201);
  EXPECT_EQ(png.pixel(100, 180), 0xFF0000FFu);  // red, bottom left
  EXPECT_EQ(png.pixel(700, 180), 0x0000FFFFu);  // blue, bottom right
  EXPECT_EQ(png.pixel(400, 180), 0x00FF00FFu);  // the annotation
  EXPECT_EQ(png.pixel(400, 20), 0xFFFFFFFFu);   // opaque white elsewhere
}

TEST_F(DocumentReaderTest, RefusesPagesOutsideTheDocumentAndDocumentsOfTooManyPages) {
  Page text_page;
  text_page.content = text_line(72, 700, 12, "Page one.");
  const std::vector<Page> three{text_page, Page{}, text_page};
  ASSERT_TRUE(read_pdf(three).has_value());
  const fs::path built = dir_.path() / "built.pdf";
  const std::pair<int, const char*> pages[] = {
      {0, "failure: page 0 is not in the document, which has 3 pages"},
      {4, "failure: page 4 is not in the document, which has 3 pages"},
      {-1, "failure: page -1 is not in the document, which has 3 pages"},
  };
  for (const auto& [page, failure] : pages) EXPECT_EQ(shown(picture(built, page)), failure) << page;
  // A text page is drawn too, when asked for.
  EXPECT_TRUE(picture(built, 3).has_value());

  const std::string path = built.string();
  EXPECT_TRUE(read_document_text(pdf_.get(), path, path, {.pdf_pages = 3}).has_value());
  EXPECT_EQ(shown(read_document_text(pdf_.get(), path, path, {.pdf_pages = 2})),
            "failure: the document has 3 pages, more than the 2 pages a document may have");
  std::lock_guard guard(pdf_->lock);
  EXPECT_EQ(shown(render_pdf_page(pdf_->engine, path, 1, {.pdf_pages = 2})),
            "failure: the document has 3 pages, more than the 2 pages a document may have");
  EXPECT_EQ(pdf_page_count(pdf_->engine, path), 3);
}

TEST_F(DocumentReaderTest, JoinsPagesWithALineFeedOnlyWhereMissing) {
  Page text_page;
  text_page.content = text_line(72, 700, 12, "Page one.");
  Page blank;
  Page last;
  last.content = text_line(72, 700, 12, "Page three.");
  EXPECT_EQ(shown(read_pdf({text_page, blank, last})), "Page one.\n[IMAGE_PAGE:2]\nPage three.\n");
}

TEST_F(DocumentReaderTest, EndsTheVisitAtAPageThatCannotBeLoaded) {
  Page first;
  first.content = text_line(72, 700, 12, "Kept page.");
  Page second;
  second.content = text_line(72, 700, 12, "Second page.");
  std::string pdf = build_pdf({first, second});
  // The page tree counts three pages; its last entry names an object that
  // does not exist, so the third page cannot be loaded.
  const std::size_t kids = pdf.find("/Kids [");
  ASSERT_NE(kids, std::string::npos);
  const std::size_t close = pdf.find("] /Count 2", kids);
  ASSERT_NE(close, std::string::npos);
  pdf.replace(close, 10, "999 0 R] /Count 3");
  write_file(dir_.path() / "broken.pdf", pdf);
  EXPECT_EQ(shown(read(dir_.path() / "broken.pdf")), "Kept page.\nSecond page.\n");
}

// --- the page as a reader sees it ------------------------------------------------

// Lines of body text in Helvetica at `size`, `leading` apart, from `top` down.
std::string body_lines(double x, double top, double size, double leading, const std::vector<std::string>& lines) {
  std::string content;
  for (std::size_t i = 0; i < lines.size(); ++i)
    content += text_line(x, top - leading * static_cast<double>(i), size, lines[i]);
  return content;
}

// The read of `path` on `workers` threads as one comparable text: the
// document text and its furniture, or the failure.
std::string read_on(PdfState& pdf, const fs::path& path, int workers, const DocumentLimits& limits = {}) {
  std::lock_guard guard(pdf.lock);
  const auto read = read_pdf_document(pdf.engine, path.string(), limits, workers);
  if (!read) return "failure: " + read.error();
  std::string shown = read->text + "\n--- furniture\n";
  for (const PageFurniture& f : read->furniture) shown += std::to_string(f.page) + ":" + f.text + "\n";
  return shown;
}

TEST_F(DocumentReaderTest, ReadsAlikeOnOneThreadOrSeveral) {
  // 40 pages: running headers, page numbers, paragraphs that run over the
  // page break, a table, and every seventh page without text.
  std::vector<Page> pages(40);
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i + 1);
    if (i % 7 == 6) continue;
    pages[static_cast<std::size_t>(i)].content =
        text_line(72, 760, 9, "Reader Manual") + text_line(300, 40, 9, n) +
        body_lines(72, 700, 12, 14,
                   {"Page " + n + " begins a paragraph that goes on", "over lines and perhaps pages, and",
                    i % 3 == 0 ? "ends here." : "does not end on this page"}) +
        (i % 5 == 0 ? text_line(72, 500, 10, "Cell one") + text_line(300, 500, 10, "Cell two") +
                          text_line(72, 486, 10, "Cell three") + text_line(300, 486, 10, "Cell four")
                    : "");
  }
  const fs::path many = dir_.path() / "many.pdf";
  write_file(many, build_pdf(pages));
  // A page that cannot be loaded ends the text.
  std::string broken = build_pdf({pages[0], pages[1], pages[2]});
  const std::size_t close = broken.find("] /Count 3");
  ASSERT_NE(close, std::string::npos);
  broken.replace(close, 10, "999 0 R] /Count 4");
  const fs::path cut = dir_.path() / "cut.pdf";
  write_file(cut, broken);

  std::vector<fs::path> files = {many, cut};
  for (const auto& entry : fs::directory_iterator(kFixtures))
    if (entry.path().extension() == ".pdf") files.push_back(entry.path());
  // An engine with PDFium's functions alone (a genuine PDFium) gives its
  // characters one at a time and reads on one thread, to the same text.
  const std::unique_ptr<PdfState> pdfium_only = engine_state(VB_PDFIUM_ONLY_LIBRARY);
  ASSERT_EQ(pdfium_only->engine.api().VBPDF_OpenAgain, nullptr);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string one = read_on(*pdf_, file, 1);
    for (int workers : {2, 3, 4}) EXPECT_EQ(read_on(*pdf_, file, workers), one) << workers << " threads";
    EXPECT_EQ(read_on(*pdfium_only, file, 4), one) << "PDFium's functions alone";
  }
  EXPECT_NE(read_on(*pdf_, cut, 4).find("Page 3 begins"), std::string::npos);

  // The text's limit fails at the same page, wherever it falls.
  const std::size_t whole = read_on(*pdf_, many, 1).size();
  for (std::size_t limit : {std::size_t{0}, std::size_t{40}, std::size_t{700}, whole / 3, whole / 2, whole * 2}) {
    SCOPED_TRACE(limit);
    const std::string one = read_on(*pdf_, many, 1, {.pdf_text_bytes = limit});
    EXPECT_EQ(read_on(*pdf_, many, 4, {.pdf_text_bytes = limit}), one);
    if (limit < whole / 2) {
      EXPECT_TRUE(one.starts_with("failure: document text is larger than")) << one;
    }
  }
}

TEST_F(DocumentReaderTest, KeepsTheLinesAfterALineThatRunsPastThePageEdge) {
  // A footnote of three lines, the first far longer than the page is wide.
  Page page;
  page.content = body_lines(72, 700, 12, 14, {"Body text of the page ends here."}) +
                 body_lines(72, 120, 9, 11,
                            {"1 The first line of this note names http://www.example.org/a/very/long/address/that/"
                             "runs/on/and/on/past/the/right/edge/of/the/page/index.html and more",
                             "second line of the note, which a reader sees", "third line of the note, also seen."});
  const auto text = read_pdf({page});
  ASSERT_TRUE(text.has_value()) << text.error();
  EXPECT_NE(text->find("1 The first line of this note names http://www.example.org/a/very/long"), std::string::npos)
      << *text;
  EXPECT_NE(text->find("second line of the note, which a reader sees third line of the note, also seen.\n"),
            std::string::npos)
      << *text;
}

TEST_F(DocumentReaderTest, SetsRunningHeadersFootersAndPageNumbersApart) {
  std::vector<Page> pages(3);
  const char* bodies[] = {"The first page says one thing.", "The second page says 2 more things.",
                          "The third page ends the manual."};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    pages[i].content =
        text_line(72, 760, 9,
                  "Reader Manual, chapter " +
                      n) +  // the chapter's number changes
                            // Chapters open on the first and the last page, their headings at the same place.
        (i != 1 ? text_line(72, 730, 18, "Chapter " + std::to_string(i / 2 + 1)) : "") +
        body_lines(72, 700, 12, 14, {bodies[i]}) +
        // A last line of text at the foot of the page, once only.
        (i == 1 ? text_line(72, 60, 12, "A line set low on one page.") : "") +
        text_line(72, 40, 9, "Printed in 2026") +  // the same on every page
        text_line(300, 40, 9, n);                  // the page number
  }
  const fs::path path = dir_.path() / "furniture.pdf";
  write_file(path, build_pdf(pages));
  std::lock_guard guard(pdf_->lock);
  const auto read = read_pdf_document(pdf_->engine, path.string());
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->text,
            "Chapter 1\n\nThe first page says one thing.\nThe second page says 2 more things.\n\n"
            "A line set low on one page.\n\nChapter 2\n\nThe third page ends the manual.\n");
  std::vector<std::string> apart;
  for (const PageFurniture& f : read->furniture) apart.push_back(std::to_string(f.page) + ":" + f.text);
  const std::vector<std::string> expected = {"1:Reader Manual, chapter 1", "1:Printed in 2026", "1:1",
                                             "2:Reader Manual, chapter 2", "2:Printed in 2026", "2:2",
                                             "3:Reader Manual, chapter 3", "3:Printed in 2026", "3:3"};
  EXPECT_EQ(apart, expected);
}

TEST_F(DocumentReaderTest, ParagraphsAndHeadingsAreSetApartByABlankLine) {
  Page page;
  page.content =
      // A heading, larger than the text, right above it.
      text_line(72, 730, 18, "Getting started") +
      body_lines(72, 706, 12, 14,
                 {"The reader keeps every paragraph of a page apart from the next one so that",
                  "the chunker cuts between them.",
                  // More space between the lines: a new paragraph.
                  "", "A paragraph after a wider gap begins here and it goes on over a line of",
                  "text that is as long as the others are.",
                  // No gap, an indented first line: a new paragraph.
                  "    An indented first line opens another paragraph, which runs on to",
                  "a second line at the margin and ends here."}) +
      text_line(72, 580, 18, "Next steps") + body_lines(72, 556, 12, 14, {"Then the text goes on."});
  EXPECT_EQ(shown(read_pdf({page})),
            "Getting started\n\n"
            "The reader keeps every paragraph of a page apart from the next one so that the chunker cuts between "
            "them.\n\n"
            "A paragraph after a wider gap begins here and it goes on over a line of text that is as long as the "
            "others are.\n\n"
            "An indented first line opens another paragraph, which runs on to a second line at the margin and ends "
            "here.\n\n"
            "Next steps\n\nThen the text goes on.\n");
}

TEST_F(DocumentReaderTest, KeepsTheLineBreaksOfTablesAndFixedWidthText) {
  Page page;
  page.content = body_lines(72, 730, 12, 14, {"The sizes of the parts:"}) +  //
                 text_line(72, 700, 12, "name") + text_line(200, 700, 12, "size") + text_line(300, 700, 12, "kind") +
                 text_line(72, 686, 12, "alpha") + text_line(200, 686, 12, "12") + text_line(300, 686, 12, "letter") +
                 text_line(72, 672, 12, "beta") + text_line(200, 672, 12, "7") + text_line(300, 672, 12, "letter") +
                 body_lines(72, 640, 12, 14, {"and the program that prints them:"}) +
                 fixed_pitch_line(72, 610, 10, "int main() {") + fixed_pitch_line(84, 598, 10, "return print(a,") +
                 fixed_pitch_line(120, 586, 10, "b);") + fixed_pitch_line(72, 574, 10, "}") +
                 body_lines(72, 544, 12, 14, {"which ends the example."});
  EXPECT_EQ(shown(read_pdf({page})),
            "The sizes of the parts:\n\n"
            "name\tsize\tkind\nalpha\t12\tletter\nbeta\t7\tletter\n\n"
            "and the program that prints them:\n\n"
            "int main() {\n  return print(a,\n        b);\n}\n\n"
            "which ends the example.\n");
}

TEST_F(DocumentReaderTest, ReadsTwoColumnsOfShortLinesColumnByColumn) {
  // Lines of two narrow columns share their baselines, like the rows of a
  // table; their lines hold many words, which a table's cells do not.
  Page page;
  page.content =
      body_lines(
          72, 700, 10, 12,
          {"The left column holds a paragraph", "of text set in short lines that", "end here, before the right one."}) +
      body_lines(330, 700, 10, 12,
                 {"The right column goes on with a", "paragraph of its own, which the", "reader takes second."});
  EXPECT_EQ(shown(read_pdf({page})),
            "The left column holds a paragraph of text set in short lines that end here, before the right one.\n\n"
            "The right column goes on with a paragraph of its own, which the reader takes second.\n");
}

TEST_F(DocumentReaderTest, HoldsTheEngineLockForAWholePdfRead) {
  std::unique_lock held(pdf_->lock);
  auto pdf = std::async(std::launch::async, [&] { return read(kFixtures / "text-pages.pdf"); });
  write_file(dir_.path() / "free.txt", "not waiting");
  // A text file does not take the lock; the PDF waits for it.
  EXPECT_EQ(read(dir_.path() / "free.txt"), "not waiting");
  EXPECT_EQ(pdf.wait_for(200ms), std::future_status::timeout);
  held.unlock();
  EXPECT_TRUE(pdf.get().has_value());
  EXPECT_TRUE(pdf_->lock.try_lock());
  pdf_->lock.unlock();
}

}  // namespace
}  // namespace vellumbird
