// The page-picture commands as the window wires them: within the files the
// user chose, like `read_document_text`.
#include "host/app/host_commands.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "host/facilities/file_access.h"
#include "tests/fixtures/pdf/pdf_fixtures.h"

namespace vellumbird {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kFixtures = VB_PDF_FIXTURES_DIR;

// Sends requests through a `CommandService` over a real engine, with three files in a temporary
// folder of which two are granted.
class PagePictureCommandsTest : public ::testing::Test {
 protected:
  // Failures throw because gtest's fatal assertions cannot be used in a constructor.
  PagePictureCommandsTest() {
    auto engine = load_pdf_engine(VB_PDFIUM_LIBRARY);
    if (!engine) throw std::runtime_error(engine.error());
    engine->initialize();
    state_.set_pdf(std::make_unique<PdfState>(std::move(*engine)));
    fs::copy_file(kFixtures / "mixed.pdf", dir_.path() / "mixed.pdf");
    // This file exists but gets no grant, so its refusal can only come from the scope, not from a
    // missing file.
    fs::copy_file(kFixtures / "scan.pdf", dir_.path() / "unchosen.pdf");
    // Granted below, so that a request for it passes the scope and fails on its file type.
    pdf_fixtures::write_file(dir_.path() / "notes.txt", "text");
    for (const char* name : {"mixed.pdf", "notes.txt"}) {
      if (!grant_chosen_read(grants_, (dir_.path() / name).string())) throw std::runtime_error("no grant");
    }
  }
  // Folds both outcomes into one string. A success is dumped JSON, where a string starts with a
  // quote, so it cannot be mistaken for the `failure: ` prefix.
  std::string call(std::string_view command, const json& args) {
    const Answer answer = service_.answer(command, args, [](std::string_view, json) {});
    return answer ? answer->dump() : "failure: " + answer.error();
  }
  std::string at(const char* name) const { return (dir_.path() / name).string(); }

  pdf_fixtures::TempDir dir_;
  HostState state_;
  FileGrants grants_;
  TaskRunner runner_;
  // Declared last because it takes references to the members above: it is built after them and
  // destroyed before them.
  CommandService service_{runner_, host_command_handlers(state_, runner_, &grants_)};
};

TEST_F(PagePictureCommandsTest, DrawsAChosenDocumentsPageAndTellsItsShape) {
  const std::string picture = call("render_document_page", {{"path", at("mixed.pdf")}, {"page", 2u}});
  EXPECT_TRUE(picture.starts_with("\"data:image/png;base64,iVBORw0KGgo")) << picture.substr(0, 80);
  EXPECT_EQ(state_.page_pictures.pictures(), 1u);
  // Key order does not matter in this comparison, as nlohmann's `json` sorts object keys before
  // dumping.
  EXPECT_EQ(call("document_shape", {{"path", at("mixed.pdf")}}),
            json({{"pages", 3}, {"bytes", fs::file_size(at("mixed.pdf"))}}).dump());
}

TEST_F(PagePictureCommandsTest, RefusesFilesNotChosenBadPagesAndBadArguments) {
  // An empty expected text means that any failure will do. 3000000000 fits 32 unsigned bits, so it
  // reaches the handler's own range check, whose message has no page count; 5000000000 does not
  // fit.
  const std::pair<json, std::string> cases[] = {
      {{{"path", at("unchosen.pdf")}, {"page", 1u}}, "path was not chosen by the user: " + at("unchosen.pdf")},
      {{{"path", "/etc/passwd"}, {"page", 1u}}, "path was not chosen by the user: /etc/passwd"},
      {{{"path", "relative.pdf"}, {"page", 1u}}, "path is not absolute: relative.pdf"},
      {{{"path", at("notes.txt")}, {"page", 1u}}, "page pictures come from PDF files only"},
      {{{"path", at("mixed.pdf")}, {"page", 4u}}, "page 4 is not in the document, which has 3 pages"},
      {{{"path", at("mixed.pdf")}, {"page", 0u}}, "page 0 is not in the document, which has 3 pages"},
      {{{"path", at("mixed.pdf")}, {"page", 3000000000u}}, "page 3000000000 is not in the document"},
      {{{"path", at("mixed.pdf")}, {"page", 5000000000u}}, ""},
      {{{"path", at("mixed.pdf")}, {"page", -1}}, ""},
      {{{"path", at("mixed.pdf")}, {"page", "2"}}, ""},
      {{{"path", at("mixed.pdf")}},
       "invalid args `page` for command `render_document_page`: command render_document_page missing required key "
       "page"},
  };
  for (const auto& [args, failure] : cases) {
    const std::string answer = call("render_document_page", args);
    ASSERT_TRUE(answer.starts_with("failure: ")) << args.dump() << " -> " << answer.substr(0, 60);
    if (!failure.empty()) {
      EXPECT_EQ(answer, "failure: " + failure) << args.dump();
    }
  }
  EXPECT_EQ(call("document_shape", {{"path", at("unchosen.pdf")}}),
            "failure: path was not chosen by the user: " + at("unchosen.pdf"));
  // The fixture is built anew for each test, so zero shows that no refused request left a picture
  // in the cache.
  EXPECT_EQ(state_.page_pictures.pictures(), 0u);
}

}  // namespace
}  // namespace vellumbird
