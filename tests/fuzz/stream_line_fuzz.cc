// One line of a streamed answer, as the service sends it: read_stream_line
// never throws, and what it hands on is well-formed UTF-8 (the page receives
// it as a JSON string). The same holds for a whole answer or failure body.
// The fast reader of the usual chunk, when it answers, answers what the full
// parser does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/ai/stream_chunk_scan.h"
#include "host/ai/stream_line.h"
#include "host/common/unicode_text.h"
#include "tests/fuzz/fuzz_check.h"

using vellumbird::ai::StreamLine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const StreamLine read = vellumbird::ai::read_stream_line(line);
  FUZZ_CHECK(read == vellumbird::ai::read_stream_line_in_full(line));
  if (const auto usual = vellumbird::ai::read_usual_stream_line(line)) FUZZ_CHECK(*usual == read);
  switch (read.kind) {
    case StreamLine::Kind::nothing:
    case StreamLine::Kind::done:
      FUZZ_CHECK(read.text.empty() && read.reasoning.empty());
      break;
    case StreamLine::Kind::reasoning:
      FUZZ_CHECK(read.text.empty() && !read.reasoning.empty());
      break;
    case StreamLine::Kind::content:
    case StreamLine::Kind::error:
      break;
  }
  FUZZ_CHECK(vellumbird::utf8_lossy(read.text) == read.text);
  FUZZ_CHECK(vellumbird::utf8_lossy(read.reasoning) == read.reasoning);
  // A whole answer or failure body is read without throwing, as well-formed text.
  if (const auto answer = vellumbird::ai::read_chat_answer(line))
    FUZZ_CHECK(vellumbird::utf8_lossy(answer->content) == answer->content &&
               vellumbird::utf8_lossy(answer->reasoning) == answer->reasoning);
  if (const auto failure = vellumbird::ai::read_service_failure(line))
    FUZZ_CHECK(vellumbird::utf8_lossy(*failure) == *failure);
  return 0;
}
