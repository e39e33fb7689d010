/*
 * Splits each chunk into lines and turns every completed line into pieces, a stored failure or
 * nothing. A false from read_line only ends the splitter's current call; stopped_ is what makes
 * later feed and finish calls return at once. The end marker uses the first without the second, so
 * reading can go on after it.
 */
#include "host/ai/completion_stream.h"

#include "host/ai/stream_line.h"

namespace vellumbird::ai {

bool CompletionStreamReader::read_line(std::string_view raw, const PieceHandler& on_piece) {
  StreamLine line = read_stream_line(raw);
  if (line.kind != StreamLine::Kind::nothing) saw_stream_line_ = true;
  switch (line.kind) {
    case StreamLine::Kind::nothing:
      return true;
    case StreamLine::Kind::done:
      return false;  // drops the rest of this chunk's complete lines
    case StreamLine::Kind::content:
    case StreamLine::Kind::reasoning:
      if (!line.reasoning.empty() && !on_piece(Piece::thinking, line.reasoning)) stopped_ = true;
      // A stop on the thinking piece also withholds the answer of its line. Empty answer text is
      // still handed on, unlike empty thinking.
      if (!stopped_ && line.kind == StreamLine::Kind::content && !on_piece(Piece::answer, line.text)) stopped_ = true;
      return !stopped_;
    case StreamLine::Kind::error:
      failure_ = std::move(line.text);
      stopped_ = true;
      return false;
  }
  return true;
}

bool CompletionStreamReader::feed(std::string_view chunk, const PieceHandler& on_piece) {
  if (stopped_) return false;
  lines_.feed(chunk, [&](std::string_view line) { return read_line(line, on_piece); });
  if (lines_.overflowed()) stopped_ = true;
  return !stopped_;
}

bool CompletionStreamReader::finish(const PieceHandler& on_piece) {
  if (stopped_) return false;
  lines_.finish([&](std::string_view line) { return read_line(line, on_piece); });
  if (lines_.overflowed()) stopped_ = true;
  return !stopped_;
}

}  // namespace vellumbird::ai
