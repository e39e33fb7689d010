// One line of a streamed answer, as the service sends it: read_stream_line
// never throws, and what it hands on is well-formed UTF-8 (the page receives
// it as a JSON string).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/ai/stream_line.h"
#include "host/common/unicode_text.h"
#include "tests/fuzz/fuzz_check.h"

using vellumbird::ai::StreamLine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const StreamLine read = vellumbird::ai::read_stream_line(line);
  switch (read.kind) {
    case StreamLine::Kind::nothing:
    case StreamLine::Kind::done:
      FUZZ_CHECK(read.text.empty());
      break;
    case StreamLine::Kind::content:
    case StreamLine::Kind::error:
      FUZZ_CHECK(vellumbird::utf8_lossy(read.text) == read.text);
      break;
  }
  return 0;
}
