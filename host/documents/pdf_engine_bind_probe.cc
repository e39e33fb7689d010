// Test helper for the binding: binds the PDF engine from the folder of this
// executable exactly as the application's set-up step does, and reports on
// standard output, one line each:
//   the set-up step's log line;
//   "bound: <path>" with the file the system loaded, or "failed: <error>";
//   with a PDF path as argument: "pages: <n>" and "text: <page 1 text, UTF-8>"
//   read through the bound engine.
// Exit code 0 when bound (and the PDF read), 1 otherwise.
#include <cstdio>
#include <string>

#include <glib.h>

#include "host/documents/pdf_engine.h"

namespace {

void print_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vellumbird;
  auto folder = running_executable_dir();
  if (!folder) {
    print_line("failed: " + folder.error());
    return 1;
  }
  auto engine = bind_pdf_engine(*folder, print_line);
  if (!engine) {
    print_line("failed: " + engine.error());
    return 1;
  }
  print_line("bound: " + engine->library_path().string());
  engine->initialize();
  if (argc < 2) return 0;

  auto reader = PdfFileReader::open(argv[1]);
  if (!reader) {
    print_line("failed: " + reader.error().message());
    return 1;
  }
  auto document = PdfDocument::load(*engine, std::move(*reader));
  if (!document) {
    print_line("failed: " + std::string(pdf_error_kind_name(document.error())));
    return 1;
  }
  print_line("pages: " + std::to_string(document->page_count()));
  auto page = document->page(0);
  auto text_page = page ? page->text_page() : std::nullopt;
  if (!text_page) return 1;
  const std::u16string text = text_page->bounded_text(0, page->height(), page->width(), 0);
  gchar* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text.data()), static_cast<glong>(text.size()),
                                nullptr, nullptr, nullptr);
  print_line(std::string("text: ") + (utf8 != nullptr ? utf8 : "<not UTF-16>"));
  g_free(utf8);
  return 0;
}
