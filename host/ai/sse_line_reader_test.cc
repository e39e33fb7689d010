/*
 * Checks that SseLineReader yields the same lines however a body is cut into chunks, hands them on
 * without delay, and stops for good at a line over its limit. The handlers append each line to a
 * vector, and their return value tells the reader whether to go on with the chunk. Bodies are fed
 * in order and then finished, since an unterminated last line comes out only then.
 */
#include "host/ai/sse_line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumbird::ai {
namespace {

// Feeds `chunks` and finishes; returns every line handed on.
std::vector<std::string> read_lines(const std::vector<std::string>& chunks, std::size_t max_line = 1 << 20) {
  SseLineReader reader(max_line);
  std::vector<std::string> lines;
  const auto keep = [&](std::string_view line) {
    // The line is copied because the view points into the chunk or into a string local to the
    // reader, and neither need outlive the call.
    lines.emplace_back(line);
    return true;
  };
  for (const std::string& chunk : chunks) reader.feed(chunk, keep);
  reader.finish(keep);
  return lines;
}

// Mixes both line endings, blank lines, characters of three and four bytes and an end without a
// line feed, so that the cuts below meet each of these.
const std::string kBody = "data: a\r\n\r\ndata: 中文😀\n: ping\r\n\ndata: last";
const std::vector<std::string> kLines = {"data: a", "", "data: 中文😀", ": ping", "", "data: last"};

TEST(SseLineReader, EverySplitIntoTwoOrThreeChunksGivesTheSameLines) {
  // Cuts land everywhere: inside multi-byte characters, between CR and LF.
  EXPECT_EQ(read_lines({kBody}), kLines);
  // Both ends are included, so an empty first or last chunk is tried too and must change nothing.
  for (std::size_t i = 0; i <= kBody.size(); ++i) {
    EXPECT_EQ(read_lines({kBody.substr(0, i), kBody.substr(i)}), kLines) << "cut at " << i;
    for (std::size_t j = i; j <= kBody.size(); ++j)
      ASSERT_EQ(read_lines({kBody.substr(0, i), kBody.substr(i, j - i), kBody.substr(j)}), kLines)
          << "cuts at " << i << " and " << j;
  }
  // One byte at a time.
  std::vector<std::string> bytes;
  for (char c : kBody) bytes.emplace_back(1, c);
  EXPECT_EQ(read_lines(bytes), kLines);
}

TEST(SseLineReader, HandsOnALineAsSoonAsItsLineFeedArrives) {
  SseLineReader reader;
  std::vector<std::string> lines;
  const auto keep = [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  };
  reader.feed("data: one\ndata: t", keep);
  EXPECT_EQ(lines, (std::vector<std::string>{"data: one"}));
  // The carriage return is held back with the line, as only the next byte shows whether it belongs
  // to the line's ending.
  reader.feed("wo\r", keep);
  EXPECT_EQ(lines.size(), 1u);
  reader.feed("\n", keep);
  EXPECT_EQ(lines, (std::vector<std::string>{"data: one", "data: two"}));
}

TEST(SseLineReader, AStopDropsTheRestOfTheChunksCompleteLinesButKeepsItsTail) {
  SseLineReader reader;
  std::vector<std::string> lines;
  const auto until_stop = [&](std::string_view line) {
    lines.emplace_back(line);
    return line != "STOP";
  };
  // "STOP" drops "b" and "c", while "ta" stays buffered and is completed by the next chunk. The
  // stop is not remembered: "d" is handed on as well.
  reader.feed("a\nSTOP\nb\nc\nta", until_stop);
  reader.feed("il\nd\n", until_stop);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "STOP", "tail", "d"}));
}

TEST(SseLineReader, ALineOverTheLimitEndsTheReadingAndIsReported) {
  const std::size_t limit = 16;
  const std::string fits(limit, 'x');
  const std::string too_long(limit + 1, 'y');
  struct Case {
    std::string name, body;
    std::vector<std::string> lines;
    bool overflowed;
  };
  // An unfinished line may buffer 17 bytes, one over the limit, in case the last is a carriage
  // return. So 17 letters pass as a tail and are refused only when a line feed or finish() ends
  // the line.
  const std::vector<Case> cases = {
      {"lines of the limit, CR not counted", "a\n" + fits + "\r\n" + fits, {"a", fits, fits}, false},
      {"an over-long line and what follows", "a\n" + fits + "\n" + too_long + "\nb\n", {"a", fits}, true},
      {"an over-long line before its CR", "a\n" + too_long + "\r\nb\n", {"a"}, true},
      {"an over-long last line", "a\n" + too_long, {"a"}, true},
      {"a line growing far past the limit", "a\n" + too_long + too_long + too_long + "\nb\n", {"a"}, true},
  };
  for (const Case& c : cases) {
    // Whole, or growing across chunks of every size.
    for (std::size_t size = 1; size <= c.body.size(); ++size) {
      SseLineReader reader(limit);
      std::vector<std::string> lines;
      const auto keep = [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
      };
      for (std::size_t i = 0; i < c.body.size(); i += size) reader.feed(c.body.substr(i, size), keep);
      reader.finish(keep);
      EXPECT_EQ(lines, c.lines) << c.name << ", chunks of " << size;
      EXPECT_EQ(reader.overflowed(), c.overflowed) << c.name << ", chunks of " << size;
      reader.feed("after\n", keep);  // nothing more once over the limit
      // A reader within its limit still works after finish(), which emptied its buffer, so "after"
      // adds exactly one line there.
      EXPECT_EQ(lines.size(), c.lines.size() + (c.overflowed ? 0 : 1)) << c.name;
    }
  }
}

}  // namespace
}  // namespace vellumbird::ai
