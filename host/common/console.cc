#include "host/common/console.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace vellumbird::console {
namespace {

std::mutex& lock() {
  static std::mutex m;  // guards the process's standard streams, nothing else
  return m;
}

// The lines held by this thread's LineBatch objects, and how many are open.
struct HeldLines {
  std::string lines;  // each with its line feed
  int depth = 0;
};
thread_local HeldLines held;

// `end` is written after `text`: a line's feed, or nothing for held lines,
// which carry their own.
void write_text(std::FILE* stream, std::string_view text, std::string_view end) {
  std::lock_guard guard(lock());
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fwrite(end.data(), 1, end.size(), stream);
  std::fflush(stream);
}

}  // namespace

void out_line(std::string_view line) {
  if (held.depth > 0) {
    held.lines.append(line).push_back('\n');
    return;
  }
  write_text(stdout, line, "\n");
}

void err_line(std::string_view line) { write_text(stderr, line, "\n"); }

LineBatch::LineBatch() { ++held.depth; }

LineBatch::~LineBatch() {
  if (--held.depth > 0 || held.lines.empty()) return;
  write_text(stdout, held.lines, "");
  held.lines.clear();  // keeps its room for the thread's next burst
}

}  // namespace vellumbird::console
