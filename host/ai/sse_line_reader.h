// Splitting a streamed response body into lines as its chunks arrive.
//
// Bytes are buffered until a line feed completes a line; the line (without
// the line feed, and without one carriage return just before it) is handed
// on at once, so a line that the service's chunks cut in two, even inside a
// multi-byte character or between CR and LF, is handled once and whole.
// A line longer than the limit ends the reading: it and everything after it
// are dropped unhandled and overflowed() says so, for the caller to report
// (skipping it would lose part of the answer without a word). The memory
// held never grows much past the limit.
// Not thread-safe: one reader per stream.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vellumbird::ai {

class SseLineReader {
 public:
  static constexpr std::size_t kDefaultMaxLine = 16 * 1024 * 1024;

  // Handles one line; false drops the complete lines that follow it in the
  // chunk being read (the incomplete tail stays buffered).
  using LineHandler = std::function<bool(std::string_view line)>;

  explicit SseLineReader(std::size_t max_line = kDefaultMaxLine) : max_line_(max_line) {}

  // Appends `chunk` and hands on every line it completes, in order. Does
  // nothing once overflowed().
  void feed(std::string_view chunk, const LineHandler& on_line);

  // The body has ended: the bytes after the last line feed, if any, are
  // handled as a last line.
  void finish(const LineHandler& on_line);

  // A line passed the limit; nothing more is handed on.
  bool overflowed() const { return overflowed_; }

 private:
  // Hands on a line unless it is over the limit; false when the reading of
  // the chunk stops there.
  bool deliver(std::string_view line, const LineHandler& on_line);
  void overflow();

  std::size_t max_line_;
  std::string pending_;  // bytes of the current, incomplete line
  bool overflowed_ = false;
};

}  // namespace vellumbird::ai
