// The host's binding of the PDF engine: the log line, the two attempts (run
// in copies of a small probe program placed in temporary folders), and the
// owning wrappers over the real engine library.
#include "host/documents/pdf_engine.h"

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "tests/fixtures/pdf/pdf_fixtures.h"

namespace vellumbird {
namespace {

namespace fs = std::filesystem;
using namespace pdf_fixtures;

// The build passes these paths in as macros: a complete engine, one that lacks
// FPDF_RenderPageBitmap, and the probe program that run_probe() copies about.
const fs::path kEngine = VB_PDFIUM_LIBRARY;
const fs::path kEngineMissingSymbol = VB_PDFIUM_MISSING_SYMBOL_LIBRARY;
const fs::path kProbe = VB_BIND_PROBE;

// One page with baselines at y = 700, 680 and 660. The 20-point steps under 12-point type make the
// engine report three lines, joined by "\r\n".
std::string three_line_pdf() {
  Page page;
  page.content = text_line(72, 700, 12, "Line one") + text_line(72, 680, 12, "Line two here") +
                 text_line(72, 660, 12, "Third line");
  return build_pdf({page});
}

// --- pure parts ----------------------------------------------------------------

TEST(PdfEngineBinding, LogLineQuotesThePathInDebugForm) {
  struct Case {
    std::string path, line;
  };
  // Quotes, backslashes, tabs and newlines are escaped, while non-ASCII text stays as it is. The
  // byte FF is not valid UTF-8 and comes out as U+FFFD (EF BF BD). In these literals a \x escape
  // takes in every hex digit after it, so the slash behind \xFF is what ends it.
  const Case cases[] = {
      {"/opt/vellumbird/binaries/libpdfium.so", "尝试加载 Pdfium 路径: \"/opt/vellumbird/binaries/libpdfium.so\""},
      {"/home/用户/程序/binaries/libpdfium.so", "尝试加载 Pdfium 路径: \"/home/用户/程序/binaries/libpdfium.so\""},
      {"/odd \"dir\"\\x/binaries/libpdfium.so",
       "尝试加载 Pdfium 路径: \"/odd \\\"dir\\\"\\\\x/binaries/libpdfium.so\""},
      {"/tab\there/new\nline/libpdfium.so", "尝试加载 Pdfium 路径: \"/tab\\there/new\\nline/libpdfium.so\""},
      {"/bad\xFF/libpdfium.so", "尝试加载 Pdfium 路径: \"/bad\xEF\xBF\xBD/libpdfium.so\""},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf_engine_log_line(c.path), c.line) << c.path;
}

TEST(PdfEngineBinding, FallbackPathIsBinariesBesideTheExecutable) {
  EXPECT_EQ(pdf_engine_fallback_path("/opt/app"), fs::path("/opt/app/binaries/libpdfium.so"));
  EXPECT_EQ(pdf_engine_fallback_path("/opt/app/"), fs::path("/opt/app/binaries/libpdfium.so"));
  // A relative folder is resolved against the current directory, so the result depends on where
  // the process runs when the call is made.
  const fs::path relative = pdf_engine_fallback_path("some/dir");
  EXPECT_TRUE(relative.is_absolute());
  EXPECT_EQ(relative, fs::current_path() / "some/dir/binaries/libpdfium.so");
}

TEST(PdfEngineBinding, ErrorKindNames) {
  // Codes outside 1 to 6 share the name of code 1: the rows for success (0), 7 and a very large
  // value check both sides of the range.
  const std::pair<unsigned long, std::string_view> cases[] = {
      {FPDF_ERR_UNKNOWN, "Unknown"},
      {FPDF_ERR_FILE, "FileError"},
      {FPDF_ERR_FORMAT, "FormatError"},
      {FPDF_ERR_PASSWORD, "PasswordError"},
      {FPDF_ERR_SECURITY, "SecurityError"},
      {FPDF_ERR_PAGE, "PageError"},
      {FPDF_ERR_SUCCESS, "Unknown"},
      {7, "Unknown"},
      {0xFFFFFFFFUL, "Unknown"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(pdf_error_kind_name(code), name) << code;
}

// --- one attempt ---------------------------------------------------------------

TEST(PdfEngineBinding, LoadsAnEngineWithEveryFunction) {
  auto engine = load_pdf_engine(kEngine.string());
  ASSERT_TRUE(engine) << engine.error();
  // Both sides are made canonical because the loader may name the same file by a different
  // spelling, for example through a symbolic link.
  EXPECT_EQ(fs::canonical(engine->library_path()), fs::canonical(kEngine));
  const PdfiumFunctions& api = engine->api();
// Expands to one check for each name in the lists, so a function added there is tested without
// touching this code; #name puts it in the failure message.
#define VB_EXPECT_BOUND(name) EXPECT_NE(api.name, nullptr) << #name;
  VB_PDFIUM_BOUND_FUNCTIONS(VB_EXPECT_BOUND)
  VB_PDF_ENGINE_OWN_FUNCTIONS(VB_EXPECT_BOUND)  // our own engine has its calls too
#undef VB_EXPECT_BOUND
  EXPECT_EQ(pdf_engine_bound_function_names().size(), 24u);
  // The count of 24 and the last name tie the name table to VB_PDFIUM_BOUND_FUNCTIONS alone; the
  // engine's own three calls are not in it. Adding a PDFium function to that list means changing
  // the count here.
  EXPECT_EQ(pdf_engine_bound_function_names().back(), "FPDF_RenderPageBitmap");

  // The table stays where it is when the engine moves.
  const PdfiumFunctions* table = &engine->api();
  // Wrappers keep a bare pointer to the table, so a move that relocated it would leave them
  // dangling.
  PdfEngine moved = std::move(*engine);
  EXPECT_EQ(&moved.api(), table);
}

// The engine binds the functions it calls when it is loaded: one that its
// libraries lack fails the load, named, not a call in the middle of a read.
TEST(PdfEngineBinding, FunctionTheEnginesLibrariesLackFailsTheLoad) {
  // The build without the function is loaded first, so it is the one the
  // engine gets under the library's name.
  std::unique_ptr<void, int (*)(void*)> without(dlopen(VB_ENGINE_DEPENDENCY_WITHOUT, RTLD_NOW | RTLD_GLOBAL), dlclose);
  // Held until the test ends. Being declared before the engine, it is also closed after it, so the
  // library stays in place during the whole load attempt.
  ASSERT_NE(without, nullptr) << dlerror();
  auto engine = load_pdf_engine(VB_ENGINE_NEEDING_DEPENDENCY);
  ASSERT_FALSE(engine);
  // load_pdf_engine() opens lazily, so this error at load time shows that the engine's own linking
  // forces its calls to be bound. Without that, the load would succeed and the missing function
  // would surface only when called.
  EXPECT_NE(engine.error().find("undefined symbol: vb_engine_dependency"), std::string::npos) << engine.error();
}

TEST(PdfEngineBinding, FailedAttemptsNameTheirFailure) {
  TempDir dir;
  write_file(dir.path() / "not-a-library.so", "just text");
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> error_parts;
  };
  // Only parts of each message are compared, since most of the wording is the system loader's. The
  // empty name has a text of its own; bind_pdf_engine() relies on that failure when the fallback
  // path is not valid UTF-8.
  const Case cases[] = {
      {"missing symbol",
       kEngineMissingSymbol.string(),
       {kEngineMissingSymbol.string(), "undefined symbol: FPDF_RenderPageBitmap"}},
      {"no such file",
       (dir.path() / "libpdfium.so").string(),
       {(dir.path() / "libpdfium.so").string(), "No such file"}},
      {"not a library", (dir.path() / "not-a-library.so").string(), {(dir.path() / "not-a-library.so").string()}},
      {"empty name", "", {"empty file name"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = load_pdf_engine(c.file);
    ASSERT_FALSE(engine);
    for (const std::string& part : c.error_parts)
      EXPECT_NE(engine.error().find(part), std::string::npos) << engine.error();
  }
}

// --- the two attempts, as the application makes them --------------------------

struct ProbeRun {
  int exit_code;
  // Split at '\n' only: a '\r' before it stays at the end of the line.
  std::vector<std::string> lines;
};

// Runs a copy of the probe placed in `folder` (with `args`).
ProbeRun run_probe(const fs::path& folder, const std::vector<std::string>& args = {}) {
  // A real copy is needed, not a link: /proc/self/exe and $ORIGIN both lead to the file that was
  // actually executed, so a linked probe would search the build folder instead of `folder`.
  const fs::path probe = folder / "vellumbird-probe";
  // Overwriting lets one folder serve several runs.
  fs::copy_file(kProbe, probe, fs::copy_options::overwrite_existing);
  fs::permissions(probe, fs::perms::owner_all);
  std::vector<std::string> argv{probe.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult r = run_program(argv);
  ProbeRun run{r.exit_code, {}};
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
  return run;
}

TEST(PdfEngineBinding, TwoAttemptsBesideTheExecutableThenInBinaries) {
  enum class Put { kNothing, kCompleteEngine, kMissingSymbol };
  struct Case {
    const char* name;
    Put beside, in_binaries;
    const char* bound_from;  // "", "beside" or "binaries": empty for a failure
    std::string error_part;
  };
  // The error expected is always the second attempt's: with an incomplete engine beside the probe
  // and nothing in binaries, the text is about the file that cannot be opened, not the missing
  // symbol. Rows with nothing beside the probe need a system library path without a libpdfium.so,
  // because the bare name is searched there too.
  const Case cases[] = {
      {"beside the executable", Put::kCompleteEngine, Put::kNothing, "beside", ""},
      {"only in binaries", Put::kNothing, Put::kCompleteEngine, "binaries", ""},
      {"in both places: the first attempt wins", Put::kCompleteEngine, Put::kCompleteEngine, "beside", ""},
      {"in neither", Put::kNothing, Put::kNothing, "", "cannot open shared object file"},
      {"incomplete beside, none in binaries", Put::kMissingSymbol, Put::kNothing, "", "cannot open shared object file"},
      {"incomplete beside, complete in binaries", Put::kMissingSymbol, Put::kCompleteEngine, "binaries", ""},
      {"incomplete in binaries only", Put::kNothing, Put::kMissingSymbol, "",
       "undefined symbol: FPDF_RenderPageBitmap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path binaries = dir.path() / "binaries";
    fs::create_directory(binaries);
    // The binaries folder exists in every case, so kNothing means a missing file, not a missing
    // folder.
    auto put = [](Put what, const fs::path& folder) {
      if (what == Put::kCompleteEngine) fs::copy_file(kEngine, folder / "libpdfium.so");
      if (what == Put::kMissingSymbol) fs::copy_file(kEngineMissingSymbol, folder / "libpdfium.so");
    };
    put(c.beside, dir.path());
    put(c.in_binaries, binaries);

    const ProbeRun run = run_probe(dir.path());
    // The log line and the outcome are the least a run prints; stopping here keeps the indexing
    // below in range.
    ASSERT_GE(run.lines.size(), 2u) << run.exit_code;
    // The log line names the path in binaries even when the first attempt wins, since it is
    // written before either is made. The comparison is by text, and /proc/self/exe gives a path
    // with links resolved, so dir.path() has to be in that form as well.
    EXPECT_EQ(run.lines[0], pdf_engine_log_line(binaries / "libpdfium.so"));
    if (std::string_view(c.bound_from).empty()) {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.lines[1].rfind("failed: ", 0), 0u) << run.lines[1];
      // The second attempt's error: it names the file in binaries.
      EXPECT_NE(run.lines[1].find((binaries / "libpdfium.so").string()), std::string::npos) << run.lines[1];
      EXPECT_NE(run.lines[1].find(c.error_part), std::string::npos) << run.lines[1];
    } else {
      EXPECT_EQ(run.exit_code, 0);
      const fs::path expected =
          std::string_view(c.bound_from) == "beside" ? dir.path() / "libpdfium.so" : binaries / "libpdfium.so";
      EXPECT_EQ(run.lines[1], "bound: " + expected.string());
    }
  }
}

TEST(PdfEngineBinding, BoundEngineReadsADocument) {
  TempDir dir;
  fs::copy_file(kEngine, dir.path() / "libpdfium.so");
  write_file(dir.path() / "doc.pdf", three_line_pdf());
  const ProbeRun run = run_probe(dir.path(), {(dir.path() / "doc.pdf").string()});
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_GE(run.lines.size(), 4u);
  EXPECT_EQ(run.lines[1], "bound: " + (dir.path() / "libpdfium.so").string());
  EXPECT_EQ(run.lines[2], "pages: 1");
  std::string text = run.lines[3];  // the page text spans lines of its own
  // run_probe() cut the text at each '\n', giving "text: Line one\r", "Line two here\r" and "Third
  // line"; putting the '\n' back restores the engine's "\r\n" line ends.
  for (std::size_t i = 4; i < run.lines.size(); ++i) text += "\n" + run.lines[i];
  EXPECT_EQ(text, "text: Line one\r\nLine two here\r\nThird line");
}

// --- the wrappers --------------------------------------------------------------

class PdfEngineWrappers : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests may use engine_ without
  // checking it. The second initialize() call checks that repeating it is harmless.
  void SetUp() override {
    auto bound = load_pdf_engine(kEngine.string());
    ASSERT_TRUE(bound) << bound.error();
    engine_.emplace(std::move(*bound));
    engine_->initialize();
    engine_->initialize();
    EXPECT_TRUE(engine_->initialized());
  }

  // Writes `bytes` to a new file and loads it through a reader. Each call gets its own file name,
  // because a document already loaded may still be reading its file.
  std::expected<PdfDocument, unsigned long> load_bytes(const std::string& bytes) {
    const fs::path path = dir_.path() / ("doc" + std::to_string(++files_) + ".pdf");
    write_file(path, bytes);
    auto reader = PdfFileReader::open(path);
    EXPECT_TRUE(reader);
    // Code 0 is FPDF_ERR_SUCCESS, so a file that could not be opened does not pass for one of the
    // load errors the tests expect.
    if (!reader) return std::unexpected(0UL);
    EXPECT_EQ((*reader)->length(), bytes.size());
    return PdfDocument::load(*engine_, std::move(*reader));
  }

  TempDir dir_;
  int files_ = 0;
  // Optional because an engine can only come from load_pdf_engine(). Documents, pages and bitmaps
  // must stay local to the test bodies, so that they are closed before this engine is.
  std::optional<PdfEngine> engine_;
};

TEST_F(PdfEngineWrappers, ReadTextAndRenderAPage) {
  Page picture;
  // 100 x 50 points with the left half, x from 0 to 50, filled red.
  picture.width = 100;
  picture.height = 50;
  picture.content = filled_rect(0, 0, 50, 50, 1, 0, 0);
  Page text;
  text.content = text_line(72, 700, 12, "Line one") + text_line(72, 680, 12, "Line two here");
  auto document = load_bytes(build_pdf({text, picture}));
  ASSERT_TRUE(document) << document.error();
  EXPECT_EQ(document->page_count(), 2);
  // With two pages the valid indexes are 0 and 1, so 2 is the first one past the end.
  EXPECT_FALSE(document->page(2));
  EXPECT_FALSE(document->page(-1));

  // Kept in a variable declared before the text page, so that the text page is closed first, then
  // the page, then the document.
  auto text_page_owner = document->page(0);
  ASSERT_TRUE(text_page_owner);
  EXPECT_FLOAT_EQ(text_page_owner->width(), 612);
  EXPECT_FLOAT_EQ(text_page_owner->height(), 792);
  auto text_page = text_page_owner->text_page();
  ASSERT_TRUE(text_page);
  EXPECT_EQ(text_page->bounded_text(0, 792, 612, 0), u"Line one\r\nLine two here");
  // The arguments run left, top, right, bottom with y growing upwards, so top is the larger
  // number. The band from 676 to 690 takes in the baseline at 680 and leaves out the one at 700.
  EXPECT_EQ(text_page->bounded_text(0, 690, 612, 676), u"Line two here");
  EXPECT_EQ(text_page->bounded_text(300, 500, 400, 400), u"");

  auto page = document->page(1);
  ASSERT_TRUE(page);
  // Twice the page's size in points, so the red half covers pixel columns 0 to 99: x = 20 falls
  // inside it and x = 180 outside.
  auto bitmap = PdfBitmap::create(*engine_, 200, 100);
  ASSERT_TRUE(bitmap);
  // The page paints only its left half; the white expected at x = 180 comes from this fill.
  bitmap->fill(0xFFFFFFFF);
  bitmap->render(*page, FPDF_ANNOT);
  const std::vector<std::uint8_t> rgba = bitmap->to_rgba();
  ASSERT_EQ(rgba.size(), 200u * 100u * 4u);
  auto at = [&](int x, int y) {
    // Lines have no padding, so pixel (20, 50) starts at byte (50 * 200 + 20) * 4 = 40080.
    const std::uint8_t* p = rgba.data() + (y * 200 + x) * 4;
    return std::vector<std::uint8_t>(p, p + 4);
  };
  // The bitmap itself is BGRA, so without the swap in to_rgba() this pixel would read 0, 0, 255,
  // 255.
  EXPECT_EQ(at(20, 50), (std::vector<std::uint8_t>{255, 0, 0, 255})) << "red, in RGBA order";
  EXPECT_EQ(at(180, 50), (std::vector<std::uint8_t>{255, 255, 255, 255}));
  EXPECT_FALSE(PdfBitmap::create(*engine_, 0, 10));
}

TEST_F(PdfEngineWrappers, CharactersWithTheirBoxesAndFonts) {
  Page page;
  page.content = text_line(72, 700, 12, "Aa bb") + fixed_pitch_line(72, 680, 10, "c") +
                 unicode_line(72, 660, 16, std::u16string(u"d") + kEmojiCode);
  auto document = load_bytes(build_pdf({page}));
  ASSERT_TRUE(document) << document.error();
  const auto text_page = document->page(0)->text_page();
  ASSERT_TRUE(text_page);
  const PdfPageChars chars = text_page->chars();
  std::u32string codes;
  for (const PdfTextChar& c : chars.chars) codes += c.code;
  EXPECT_EQ(codes, U"Aa bb\r\nc\r\nd\U0001F600") << "a pair of surrogates is one character";
  // 5 for "Aa bb", 2 for a line break, 1 for "c", 2 for a break, then "d" and the emoji. The
  // indexes used below follow from this: 7 is "c" and 11 the emoji.
  ASSERT_EQ(chars.chars.size(), 12u);
  for (std::size_t i : {2u, 5u, 6u, 8u, 9u}) {
    EXPECT_FALSE(chars.chars[i].has_box) << i;  // the engine's separators
    EXPECT_EQ(chars.chars[i].font, -1) << i;
  }
  const PdfTextChar& a = chars.chars[0];
  EXPECT_TRUE(a.has_box);
  EXPECT_NEAR(a.left, 72, 1);
  EXPECT_EQ(a.font_size, 12);
  EXPECT_EQ(chars.chars[7].font_size, 10);
  EXPECT_EQ(chars.chars[11].font_size, 16);
  // Checked before the casts below: an unknown font is -1, which would turn into a huge index.
  ASSERT_GE(a.font, 0);
  ASSERT_GE(chars.chars[7].font, 0);
  EXPECT_EQ(chars.fonts.at(static_cast<std::size_t>(a.font)), "Helvetica");
  EXPECT_EQ(chars.fonts.at(static_cast<std::size_t>(chars.chars[7].font)), "Courier");
  EXPECT_EQ(chars.chars[3].font, a.font) << "one entry per font";
}

// The comparison means something only while the library has VBPDFText_GetChars; without it chars()
// goes through chars_by_index() itself and the two sides could not differ.
// LoadsAnEngineWithEveryFunction checks that it is bound.
TEST_F(PdfEngineWrappers, CharactersInOneCallMatchThemOneByOne) {
  Page mixed;
  // Gathers the awkward cases on one page: a double space, a surrogate pair, Chinese text, a
  // second run on the baseline at 660, and a run starting at x = 700, beyond the 612-point page
  // width.
  mixed.content = text_line(72, 700, 12, "Aa bb") + fixed_pitch_line(72, 680, 10, "c  d") +
                  unicode_line(72, 660, 16, std::u16string(u"d") + kEmojiCode + u" 中文") +
                  text_line(300, 660, 9, "far right") + text_line(700, 600, 12, "past the edge");
  Page columns;
  // The right column is drawn first and sits 5 points below the left one, so drawing order and
  // position on the page disagree.
  columns.content = text_line(320, 695, 12, "right column") + text_line(72, 700, 12, "left column") +
                    text_line(72, 686, 12, "goes on");
  auto document = load_bytes(build_pdf({mixed, columns, Page{}}));
  ASSERT_TRUE(document) << document.error();
  for (int index = 0; index < document->page_count(); ++index) {
    SCOPED_TRACE(index);
    const auto text_page = document->page(index)->text_page();
    ASSERT_TRUE(text_page);
    const PdfPageChars bulk = text_page->chars();
    const PdfPageChars single = text_page->chars_by_index();
    EXPECT_EQ(bulk.fonts, single.fonts);
    ASSERT_EQ(bulk.chars.size(), single.chars.size());
    for (std::size_t i = 0; i < bulk.chars.size(); ++i) {
      const PdfTextChar& a = bulk.chars[i];
      const PdfTextChar& b = single.chars[i];
      // Exact equality, with no tolerance: a reader must get the same numbers whichever way the
      // engine is asked.
      EXPECT_TRUE(a.code == b.code && a.has_box == b.has_box && a.left == b.left && a.right == b.right &&
                  a.bottom == b.bottom && a.top == b.top && a.font_size == b.font_size && a.font == b.font)
          << "character " << i << " U+" << std::hex << static_cast<std::uint32_t>(a.code);
    }
  }
}

TEST_F(PdfEngineWrappers, LoadFailuresCarryTheEngineCode) {
  struct Case {
    const char* name;
    std::string bytes;
    unsigned long error;
  };
  // The empty file still opens as a regular file of length 0, so its failure comes from the
  // engine, not the reader. The encrypted one is a good document underneath, which leaves the
  // password as the only obstacle.
  const Case cases[] = {
      {"damaged", "%PDF-1.4\nthis is not a PDF body\n", FPDF_ERR_FORMAT},
      {"empty", "", FPDF_ERR_FORMAT},
      {"password", encrypt_with_qpdf(three_line_pdf(), "secret", "owner"), FPDF_ERR_PASSWORD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto document = load_bytes(c.bytes);
    ASSERT_FALSE(document);
    EXPECT_EQ(document.error(), c.error);
  }
  // A document without pages is no failure: it loads, counts 0 pages and has nothing at index 0.
  auto none = load_bytes(build_pdf({}));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->page_count(), 0);
  EXPECT_FALSE(none->page(0));
}

TEST(PdfFileReaderTest, OpensFilesOnlyAndReadsWithinTheirLength) {
  TempDir dir;
  EXPECT_EQ(PdfFileReader::open(dir.path() / "missing.pdf").error(),
            std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_EQ(PdfFileReader::open(dir.path()).error(), std::make_error_code(std::errc::is_a_directory));
  // A plain open of a FIFO for reading waits for a writer, and none ever comes here, so a reader
  // that opened it that way would hang the test.
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(PdfFileReader::open(dir.path() / "fifo").error(), std::make_error_code(std::errc::invalid_argument))
      << "refused at once, not waited on";
  EXPECT_EQ(PdfFileReader::open("/dev/null").error(), std::make_error_code(std::errc::invalid_argument));

  write_file(dir.path() / "ten.bin", "0123456789");
  auto reader = PdfFileReader::open(dir.path() / "ten.bin");
  ASSERT_TRUE(reader);
  // Calls the callback as the engine does, with m_Param handed back as its first argument. The
  // struct lives inside the reader, which must therefore outlive its use.
  FPDF_FILEACCESS* access = (*reader)->access();
  EXPECT_EQ(access->m_FileLen, 10u);
  unsigned char buffer[16] = {};
  // Returns 1 when the whole block was read and 0 otherwise. Position 3 with size 4 gives bytes 3
  // to 6.
  EXPECT_EQ(access->m_GetBlock(access->m_Param, 3, buffer, 4), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "3456");
  // 8 + 2 = 10 ends exactly at the file's length and is allowed; 8 + 3 = 11 is refused outright,
  // not cut short.
  EXPECT_EQ(access->m_GetBlock(access->m_Param, 8, buffer, 2), 1);
  EXPECT_EQ(access->m_GetBlock(access->m_Param, 8, buffer, 3), 0) << "past the end";
  // Even a read of no bytes is refused from position 11. A bounds check that subtracts must test
  // the position first: 10 - 11 wraps to a huge number in unsigned arithmetic.
  EXPECT_EQ(access->m_GetBlock(access->m_Param, 11, buffer, 0), 0) << "start past the end";
}

}  // namespace
}  // namespace vellumbird
