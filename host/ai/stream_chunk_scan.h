// A fast reader for the usual line of a streamed answer: "data: " and one
// well-formed JSON object, in plain UTF-8, shallow, without a failure in it.
// It scans the text once and keeps only what a StreamLine needs (the first
// choice's content and thinking, and the shape checks), instead of building
// a JSON value of the whole chunk and looking it up.
//
// It answers exactly what read_stream_line_in_full (stream_line.h) answers,
// or nothing at all when the line is anything else: an "error:" line, a
// failure object, invalid UTF-8, malformed JSON, repeated keys that matter,
// escaped keys, numbers at the edge of the double range, deep nesting. Those
// lines go to the full parser.
// Pure function; thread-safe.
#pragma once

#include <optional>
#include <string_view>

#include "host/ai/stream_line.h"

namespace vellumbird::ai {

std::optional<StreamLine> read_usual_stream_line(std::string_view line);

}  // namespace vellumbird::ai
