// `read_document_text` through the built binary's `vellumbird invoke`, as a
// script or the front end's bridge reaches it.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/fixtures/pdf/decoded_png.h"
#include "tests/fixtures/pdf/pdf_fixtures.h"

namespace vellumbird {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pdf_fixtures::TempDir;

const fs::path kFixtures = VB_PDF_FIXTURES_DIR;

struct Outcome {
  int exit_code;
  // Null when the program printed neither, so the checks on it fail.
  json line;  // the answer or failure line
};

// Runs the binary once with `path` added to `args` and picks the result line out of its output.
// The arguments travel as JSON, where a NUL in a path is written as an escape; a raw one could not
// pass through a command line.
Outcome invoke_read(const std::string& path, json args = json::object()) {
  args["path"] = path;
  const auto run = pdf_fixtures::run_program({VELLUMBIRD_BINARY, "invoke", "read_document_text", args.dump()});
  Outcome outcome{run.exit_code, nullptr};
  std::size_t start = 0;
  while (start < run.output.size()) {
    std::size_t end = run.output.find('\n', start);
    // A last line without a line break runs to the end of the output; `start` then becomes size +
    // 1, which ends the loop.
    if (end == std::string::npos) end = run.output.size();
    const std::string line = run.output.substr(start, end - start);
    // Other output is skipped by its prefix, which must match to the byte, without a space after
    // the brace. If several lines match, the last one counts.
    if (line.starts_with("{\"answer\"") || line.starts_with("{\"failure\"")) outcome.line = json::parse(line);
    start = end + 1;
  }
  return outcome;
}

TEST(ReadDocumentTextInvoke, AnswersWithTheDocumentTextOrTheFailureText) {
  // The marker takes the place of page 2, which has no text. The reader breaks the line before a
  // marker that follows text but adds no break after it, so the later text goes on in the marker's
  // line.
  const Outcome text = invoke_read((kFixtures / "mixed.pdf").string());
  EXPECT_EQ(text.exit_code, 0);
  ASSERT_TRUE(text.line.contains("answer")) << text.line.dump();
  EXPECT_EQ(text.line["answer"], "Before the scan.\n[IMAGE_PAGE:2] after the scan.\n");

  const Outcome locked = invoke_read((kFixtures / "encrypted.pdf").string());
  EXPECT_EQ(locked.exit_code, 1);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(locked.line, (json{{"failure", "PdfiumLibraryInternalError(PasswordError)"}}));

  // The extension alone, lower-cased first, decides this answer, so no file has to exist at the
  // path.
  const Outcome docx = invoke_read("/tmp/letter.DOCX");
  EXPECT_EQ(docx.line, (json{{"failure", "DOCX 建议使用前端解析"}}));
}

// A manual's pages through the whole program: the running header and the
// page numbers are left out, paragraphs and the heading are parted by a blank
// line, and a listing keeps its lines.
TEST(ReadDocumentTextInvoke, AnswersWithTheTextAsAReaderSeesIt) {
  using pdf_fixtures::fixed_pitch_line;
  using pdf_fixtures::text_line;
  // Two pages are needed, since furniture is told by comparing a page with the others.
  std::vector<pdf_fixtures::Page> pages(2);
  for (int i = 0; i < 2; ++i)
    pages[i].content = text_line(72, 760, 9, "The Manual") + text_line(300, 40, 9, std::to_string(i + 1));
  // The lines at 676 and 662 must come out joined as one paragraph, while the fixed-pitch lines at
  // 640 and 628 must stay two.
  pages[0].content += text_line(72, 700, 18, "Installing") +
                      text_line(72, 676, 12, "Run the installer as shown below and wait until it") +
                      text_line(72, 662, 12, "has finished.") + fixed_pitch_line(90, 640, 10, "sudo make install") +
                      fixed_pitch_line(90, 628, 10, "make check");
  pages[1].content += text_line(72, 700, 12, "Then start the program from the menu, which") +
                      text_line(72, 686, 12, "lists it under its name.");
  TempDir dir;
  pdf_fixtures::write_file(dir.path() / "manual.pdf", pdf_fixtures::build_pdf(pages));
  // The listing is the last block of page 1, and only a paragraph can go on over a page break, so
  // a blank line parts it from page 2's text. The reader ends the whole with a single line break.
  const std::string text =
      "Installing\n\nRun the installer as shown below and wait until it has finished.\n\n"
      "sudo make install\nmake check\n\n"
      "Then start the program from the menu, which lists it under its name.\n";
  const Outcome read = invoke_read((dir.path() / "manual.pdf").string());
  EXPECT_EQ(read.exit_code, 0);
  EXPECT_EQ(read.line, (json{{"answer", text}}));

  // Asked for, the furniture comes beside the same text, page by page.
  const Outcome apart = invoke_read((dir.path() / "manual.pdf").string(), {{"furniture", true}});
  EXPECT_EQ(apart.exit_code, 0);
  // Page by page, in the order of the lines on each page; the pages count from 1.
  const json furniture = json::array({{{"page", 1}, {"text", "The Manual"}},
                                      {{"page", 1}, {"text", "1"}},
                                      {{"page", 2}, {"text", "The Manual"}},
                                      {{"page", 2}, {"text", "2"}}});
  EXPECT_EQ(apart.line, (json{{"answer", {{"text", text}, {"furniture", furniture}}}}));
}

// Every other kind answers the same shape with no furniture, and fails alike.
TEST(ReadDocumentTextInvoke, OtherDocumentsHaveNoFurniture) {
  TempDir dir;
  // "Page 1" looks like a page number, but Markdown is answered byte for byte, so it must stay in
  // the text.
  pdf_fixtures::write_file(dir.path() / "notes.md", "# Notes\n\nPage 1\n");
  const Outcome notes = invoke_read((dir.path() / "notes.md").string(), {{"furniture", true}});
  EXPECT_EQ(notes.exit_code, 0);
  EXPECT_EQ(notes.line, (json{{"answer", {{"text", "# Notes\n\nPage 1\n"}, {"furniture", json::array()}}}}));

  const Outcome missing = invoke_read((dir.path() / "gone.pdf").string(), {{"furniture", true}});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(missing.line.contains("failure")) << missing.line.dump();
  // The same file was read above, so only the argument's type can cause this failure.
  const Outcome wrong = invoke_read((dir.path() / "notes.md").string(), {{"furniture", "yes"}});
  EXPECT_EQ(wrong.exit_code, 1);
  EXPECT_EQ(wrong.line, (json{{"failure",
                               "invalid args `furniture` for command `read_document_text`: invalid type: string "
                               "\"yes\", expected a boolean"}}));
}

// The user at their own shell names any file: relative paths and links are
// read as named; the budget and the refusal of NUL characters still hold.
TEST(ReadDocumentTextInvoke, ReadsAnyNamedPathWithinTheBudget) {
  TempDir dir;
  pdf_fixtures::write_file(dir.path() / "notes.md", "# Notes\r\n");
  fs::create_symlink(dir.path() / "notes.md", dir.path() / "link.txt");
  const std::string relative = fs::relative(dir.path() / "notes.md", fs::current_path()).string();
  // An absolute path here would leave the relative case untested.
  ASSERT_FALSE(relative.starts_with('/'));
  for (const std::string& path : {relative, (dir.path() / "link.txt").string()}) {
    const Outcome read = invoke_read(path);
    EXPECT_EQ(read.exit_code, 0) << path;
    EXPECT_EQ(read.line, (json{{"answer", "# Notes\r\n"}})) << path;
  }

  struct Row {
    std::string path;
    std::string failure;
  };
  // The NUL row still ends in .txt, yet a C string of it would stop after "passwd"; the reader
  // refuses it before it looks at the extension. The upper-case MD row must get the same limit as
  // lower-case text files.
  const Row refused[] = {
      {(dir.path() / "missing.txt").string(), "No such file or directory (os error 2)"},
      {"/etc/passwd" + std::string("\0.txt", 5), "path has a NUL character"},
      {(dir.path() / "huge.txt").string(),
       "file is larger than the 64 MiB limit of text and Markdown files: 10737418240 bytes"},
      {(dir.path() / "huge.MD").string(),
       "file is larger than the 64 MiB limit of text and Markdown files: 10737418240 bytes"},
      {(dir.path() / "huge.pdf").string(), "file is larger than the 512 MiB limit of PDF files: 10737418240 bytes"},
  };
  for (const char* name : {"huge.txt", "huge.MD", "huge.pdf"}) {
    // The file has to exist before it can be resized.
    pdf_fixtures::write_file(dir.path() / name, "");
    // 10 x 2^30 is 10737418240, the size in the failure texts; the wide type is needed because the
    // shift would overflow a 32-bit int.
    fs::resize_file(dir.path() / name, std::uintmax_t{10} << 30);  // sparse: takes no disk
  }
  for (const Row& row : refused) {
    // The size is checked before any content is read, so even a 10 GiB file must be refused
    // quickly; the time includes starting the program.
    const auto started = std::chrono::steady_clock::now();
    const Outcome read = invoke_read(row.path);
    EXPECT_EQ(read.exit_code, 1) << row.path;
    EXPECT_EQ(read.line, (json{{"failure", row.failure}})) << row.path;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << row.path;
  }
}

}  // namespace
}  // namespace vellumbird
