// Reading a streamed chat-completion answer chunk by chunk: lines are split
// out (sse_line_reader.h) and read (stream_line.h) as soon as the chunk that
// completes them arrives, and every piece of answer text is handed on in
// order, thinking and answer alike.
//
// "[DONE]" does not end the answer; it drops the complete lines already
// received after it in the same chunk. A failure reported inside the stream,
// or a line longer than the limit, ends the reading: no later line is handed
// on.
// Not thread-safe: one reader per completion.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/ai/sse_line_reader.h"

namespace vellumbird::ai {

class CompletionStreamReader {
 public:
  // What a piece is: part of the answer, or part of a reasoning model's
  // thinking (which comes before the answer part of the same line).
  enum class Piece { answer, thinking };

  // Receives one piece of text; false stops the reading (the completion was
  // aborted), like a reported failure does.
  using PieceHandler = std::function<bool(Piece kind, std::string_view piece)>;

  explicit CompletionStreamReader(std::size_t max_line = SseLineReader::kDefaultMaxLine) : lines_(max_line) {}

  // Reads one chunk. Returns false once the reading has stopped: a failure
  // was reported (see failure()), a line was too long (line_too_long()) or
  // the handler said stop.
  bool feed(std::string_view chunk, const PieceHandler& on_piece);

  // The body has ended cleanly: the bytes left over are read as a last line.
  bool finish(const PieceHandler& on_piece);

  // The message of the failure the service reported in the stream, if any.
  const std::optional<std::string>& failure() const { return failure_; }

  // The service sent a line longer than the limit: the answer is incomplete.
  bool line_too_long() const { return lines_.overflowed(); }

  // Some line was a stream line (a piece, the end marker or a failure):
  // false for a body that was something else altogether.
  bool saw_stream_line() const { return saw_stream_line_; }

 private:
  bool read_line(std::string_view line, const PieceHandler& on_piece);

  SseLineReader lines_;
  std::optional<std::string> failure_;
  bool stopped_ = false;
  bool saw_stream_line_ = false;
};

}  // namespace vellumbird::ai
