// What one line of a streamed chat-completion answer means.
//
// The line is turned into text (malformed UTF-8 becoming U+FFFD) and trimmed
// of white space. "data: " (with the space) introduces the data; a line
// without it is taken whole as the data, so bare JSON lines are understood
// too. The data "[DONE]" marks the end of the answer. Otherwise the data is
// read as a stream chunk {"choices": [{"delta": {"content": ...}}, ...]}; its
// first choice's content, when it is text (also empty text), is a piece of
// the answer. Lines that are not JSON of that shape (comments, event names,
// cut lines) mean nothing.
//
// A failure the service reports inside the stream is recognised in the
// shapes the common OpenAI-compatible servers send when generation fails
// after the head: a JSON object with an `error` member (an object with a
// `message`, or a text), an object whose `object` is "error" with a
// `message`, or an "error: " line carrying such JSON (a server-sent-event
// field named "error"). JSON nested deeper than the host reads safely
// (json_parse.h) is reported as a failure, never read.
// Pure function; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumbird::ai {

struct StreamLine {
  // `content`: the first choice's `content` is text (`reasoning` may be set
  // too); `reasoning`: only thinking came, in `reasoning_content` or
  // `reasoning` (the two names servers use for a reasoning model's thoughts).
  enum class Kind { nothing, done, content, reasoning, error };
  Kind kind = Kind::nothing;
  std::string text;         // the piece of answer (content) or the service's message (error)
  std::string reasoning{};  // the piece of thinking, empty when none

  bool operator==(const StreamLine&) const = default;
};

// The usual chunk is read by a fast scanner (stream_chunk_scan.h); every
// other line goes through the full JSON parser, with the same outcome.
StreamLine read_stream_line(std::string_view line);

// The same reading through the full JSON parser alone.
StreamLine read_stream_line_in_full(std::string_view line);

// A whole chat-completion answer sent without streaming:
// {"choices": [{"message": {"content": ..., "reasoning_content"|"reasoning": ...}}]}.
struct ChatAnswer {
  std::string content;
  std::string reasoning;
};
std::optional<ChatAnswer> read_chat_answer(std::string_view body);

// The message of a failure the service reports as a JSON body, in the same
// shapes as inside a stream; nothing when `body` is not such JSON.
std::optional<std::string> read_service_failure(std::string_view body);

}  // namespace vellumbird::ai
