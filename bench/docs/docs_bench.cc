// The document reader in process, without the application's start-up:
//   vellumbird-docs-bench ENGINE-LIBRARY FILE RUNS
// reads FILE through read_document_text RUNS times after one warm-up read
// and prints "WALL CPU CHARACTERS": the median wall and processor seconds of
// one read, and the length of the text.
//   vellumbird-docs-bench ENGINE-LIBRARY FILE text|furniture
// prints the PDF's text, or the page furniture left out of it (one line
// each: the page number, a tab, the line). bench/docs/run.sh runs both.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "host/documents/document_reader.h"

namespace {

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[(v.size() - 1) / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vellumbird-docs-bench ENGINE-LIBRARY FILE RUNS|text|furniture\n");
    return 2;
  }
  auto engine = vellumbird::load_pdf_engine(argv[1]);
  if (!engine) {
    std::fprintf(stderr, "%s\n", engine.error().c_str());
    return 1;
  }
  engine->initialize();
  vellumbird::PdfState state(std::move(*engine));
  const std::string path = argv[2];
  const std::string mode = argv[3];
  if (mode == "text" || mode == "furniture") {
    std::lock_guard guard(state.lock);
    auto read = vellumbird::read_pdf_document(state.engine, path);
    if (!read) {
      std::fprintf(stderr, "%s\n", read.error().c_str());
      return 1;
    }
    if (mode == "text") std::fwrite(read->text.data(), 1, read->text.size(), stdout);
    for (const auto& line : mode == "furniture" ? read->furniture : decltype(read->furniture){})
      std::printf("%d\t%s\n", line.page, line.text.c_str());
    return 0;
  }
  const int runs = std::max(1, std::atoi(argv[3]));

  auto first = vellumbird::read_document_text(&state, path);
  if (!first) {
    std::fprintf(stderr, "%s\n", first.error().c_str());
    return 1;
  }
  std::vector<double> walls;
  std::vector<double> cpus;
  for (int i = 0; i < runs; ++i) {
    const auto wall_start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_seconds();
    const auto text = vellumbird::read_document_text(&state, path);
    cpus.push_back(cpu_seconds() - cpu_start);
    walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count());
    if (!text) return 1;
  }
  std::printf("%.4f %.4f %zu\n", median(walls), median(cpus), first->size());
  return 0;
}
