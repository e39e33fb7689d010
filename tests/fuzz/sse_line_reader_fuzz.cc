// The line reader against the plain reading of the whole body: however the
// body is cut into chunks, the lines handed on are the body's lines (one
// carriage return before the line feed dropped; the bytes after the last line
// feed come last, as they are) up to the first one longer than the limit,
// where the reading ends and says so. A handler that stops reading may only
// drop lines, never invent or reorder them.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "host/ai/sse_line_reader.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The body's lines, read whole.
std::vector<std::string> plain_lines(const std::string& body) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf; (lf = body.find('\n', start)) != std::string::npos; start = lf + 1) {
    std::string line = body.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  if (start < body.size()) lines.push_back(body.substr(start));
  return lines;
}

bool is_subsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  std::size_t at = 0;
  for (const std::string& line : part) {
    while (at < whole.size() && whole[at] != line) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto max_line = input.ConsumeIntegralInRange<std::size_t>(0, 48);
  const bool stopping = input.ConsumeBool();
  std::vector<std::string> chunks;
  std::string body;
  while (input.remaining_bytes() > 0) {
    chunks.push_back(input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 24)));
    body += chunks.back();
  }

  vellumbird::ai::SseLineReader reader(max_line);
  std::vector<std::string> lines;
  const auto on_line = [&](std::string_view line) {
    FUZZ_CHECK(line.size() <= max_line);
    lines.emplace_back(line);
    return !(stopping && line.starts_with('!'));
  };
  for (const std::string& chunk : chunks) reader.feed(chunk, on_line);
  reader.finish(on_line);

  const std::vector<std::string> whole = plain_lines(body);
  const auto over = std::ranges::find_if(whole, [&](const std::string& l) { return l.size() > max_line; });
  const bool overflows = over != whole.end();
  if (stopping) {
    // Lines dropped after a stop may include the over-long one.
    std::vector<std::string> readable;
    std::ranges::copy_if(whole, std::back_inserter(readable),
                         [&](const std::string& l) { return l.size() <= max_line; });
    FUZZ_CHECK(is_subsequence(lines, readable));
    FUZZ_CHECK(!reader.overflowed() || overflows);
  } else {
    FUZZ_CHECK(lines == std::vector<std::string>(whole.begin(), over));
    FUZZ_CHECK(reader.overflowed() == overflows);
  }
  return 0;
}
