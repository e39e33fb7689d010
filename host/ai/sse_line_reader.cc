#include "host/ai/sse_line_reader.h"

namespace vellumbird::ai {

void SseLineReader::overflow() {
  overflowed_ = true;
  pending_.clear();
  pending_.shrink_to_fit();
}

bool SseLineReader::deliver(std::string_view line, const LineHandler& on_line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > max_line_) {
    overflow();
    return false;
  }
  return on_line(line);
}

void SseLineReader::feed(std::string_view chunk, const LineHandler& on_line) {
  if (overflowed_) return;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = chunk.find('\n', start);
    if (lf == std::string_view::npos) break;
    const std::string_view piece = chunk.substr(start, lf - start);
    start = lf + 1;
    bool go_on;
    if (!pending_.empty()) {
      pending_.append(piece);
      std::string line = std::move(pending_);
      pending_.clear();
      go_on = deliver(line, on_line);
    } else {
      go_on = deliver(piece, on_line);
    }
    if (overflowed_) return;
    if (!go_on) break;  // the rest of the complete lines are dropped
  }
  // Keep the incomplete tail (after the last line feed of the chunk).
  const std::size_t last_lf = chunk.rfind('\n');
  const std::string_view tail = last_lf == std::string_view::npos ? chunk : chunk.substr(last_lf + 1);
  if (tail.empty()) return;
  // A limit on a growing line, counting its carriage return as a byte of it.
  if (pending_.size() + tail.size() > max_line_ + 1) {
    overflow();
    return;
  }
  pending_.append(tail);
}

void SseLineReader::finish(const LineHandler& on_line) {
  if (overflowed_ || pending_.empty()) return;
  std::string line = std::move(pending_);
  pending_.clear();
  // A last line is not followed by a line feed, so any carriage return is its own.
  if (line.size() > max_line_) {
    overflow();
    return;
  }
  on_line(line);
}

}  // namespace vellumbird::ai
