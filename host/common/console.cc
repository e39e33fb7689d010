#include "host/common/console.h"

#include <cstdio>
#include <mutex>

namespace vellumbird::console {
namespace {

std::mutex& lock() {
  static std::mutex m;  // guards the process's standard streams, nothing else
  return m;
}

void write_line(std::FILE* stream, std::string_view line) {
  std::lock_guard guard(lock());
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

void out_line(std::string_view line) { write_line(stdout, line); }
void err_line(std::string_view line) { write_line(stderr, line); }

}  // namespace vellumbird::console
