// Whole-line writes to standard output and standard error. Host log lines and
// the JSON lines of `vellumbird invoke` share standard output, so every line
// is written under one lock and flushed: lines never interleave.
// Thread-safe.
#pragma once

#include <string_view>

namespace vellumbird::console {

// Writes `line` and a line feed to standard output, then flushes; on a
// thread inside a LineBatch, holds it for the batch's write instead.
void out_line(std::string_view line);
// Writes `line` and a line feed to standard error.
void err_line(std::string_view line);

// While one lives, the standard output lines its thread writes are held, and
// the outermost one writes them all in one write when it ends: for the lines
// a thread makes in one burst (the events of a piece of a stream received
// at once), which one write and flush each would cost several times over.
// A lone line is written as soon as its burst ends, never later. Lines of
// other threads are not held. Scoped to its thread: neither copied nor moved.
class LineBatch {
 public:
  LineBatch();
  LineBatch(const LineBatch&) = delete;
  LineBatch& operator=(const LineBatch&) = delete;
  ~LineBatch();
};

}  // namespace vellumbird::console
