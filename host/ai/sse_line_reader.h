// Splitting a streamed response body into lines as its chunks arrive.
//
// Bytes are buffered until a line feed completes a line; the line (without
// the line feed, and without one carriage return just before it) is handed
// on at once, so a line that the service's chunks cut in two, even inside a
// multi-byte character or between CR and LF, is handled once and whole.
// A line that grows past the limit without a line feed is dropped, as an
// unreadable line, and reading goes on with the next line; the memory held
// never grows much past the limit.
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

  // Appends `chunk` and hands on every line it completes, in order.
  void feed(std::string_view chunk, const LineHandler& on_line);

  // The body has ended: the bytes after the last line feed, if any, are
  // handled as a last line.
  void finish(const LineHandler& on_line);

 private:
  // Hands on a line unless it is over the limit; returns the handler's verdict.
  bool deliver(std::string_view line, const LineHandler& on_line);

  std::size_t max_line_;
  std::string pending_;      // bytes of the current, incomplete line
  bool discarding_ = false;  // the current line passed the limit: skip to its end
};

}  // namespace vellumbird::ai
