/*
 * Drives the reader with hand-cut chunks and compares the pieces it hands on, in order, with what
 * the body should give. Six of the eight cases go through a helper that feeds a fresh reader and
 * can leave out the final finish call. The cases on the line limit and on a handler's stop hold
 * the reader themselves, because they check return values and need their own limit or handler.
 */
#include "host/ai/completion_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumbird::ai {
namespace {

std::string line(const std::string& content) {
  return "data: {\"choices\":[{\"delta\":{\"content\":\"" + content + "\"}}]}\n\n";
}

struct Outcome {
  std::vector<std::string> pieces;
  std::optional<std::string> failure;
};

Outcome read(const std::vector<std::string>& chunks, bool finish = true) {
  CompletionStreamReader reader;
  Outcome run;
  // Thinking is kept marked, so the order of both kinds shows.
  const auto keep = [&](CompletionStreamReader::Piece kind, std::string_view piece) {
    run.pieces.push_back((kind == CompletionStreamReader::Piece::thinking ? "think:" : "") + std::string(piece));
    return true;
  };
  // The result of feed is ignored on purpose: chunks after a stop are still offered, so a stopped
  // reader has to stay silent by itself.
  for (const std::string& chunk : chunks) reader.feed(chunk, keep);
  if (finish) reader.finish(keep);
  run.failure = reader.failure();
  return run;
}

TEST(CompletionStreamReader, ThreeLinesInOneChunkGiveThreePiecesInOrder) {
  EXPECT_EQ(read({line("a") + line("b") + line("c")}).pieces, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CompletionStreamReader, EveryCutOfTheBodyGivesTheSamePieces) {
  const std::string body =
      ": keep-alive\r\n\r\n" + line("你好") + "data: {\"choices\":[]}\r\n\r\n" + line("😀!") + "data: [DONE]\r\n\r\n";
  const std::vector<std::string> expected = {"你好", "😀!"};
  // The first and last cut leave one chunk empty; those between also fall inside UTF-8 characters,
  // between CR and LF and inside the end marker.
  for (std::size_t i = 0; i <= body.size(); ++i)
    EXPECT_EQ(read({body.substr(0, i), body.substr(i)}).pieces, expected) << "cut at " << i;
}

TEST(CompletionStreamReader, DoneDropsTheCompleteLinesAfterItInTheSameChunkOnly) {
  // After "[DONE]": the rest of that chunk's complete lines are dropped; the
  // incomplete tail and later chunks are read.
  const Outcome run =
      read({line("a") + "data: [DONE]\n" + line("dropped") + "data: {\"choices\":[{\"delta\":{\"content\":\"ta",
            "il\"}}]}\n" + line("next")});
  // "ta" has no line feed when the marker is read, so it stays buffered and the second chunk
  // completes it to "tail".
  EXPECT_EQ(run.pieces, (std::vector<std::string>{"a", "tail", "next"}));
  EXPECT_FALSE(run.failure);
}

TEST(CompletionStreamReader, ThinkingComesAsItsOwnPiecesBeforeTheAnswerOfTheSameLine) {
  const auto delta = [](const std::string& members) {
    return "data: {\"choices\":[{\"delta\":{" + members + "}}]}\n\n";
  };
  const Outcome run =
      read({delta(R"("content":"","reasoning_content":"hmm")") + delta(R"("content":null,"reasoning":" so")") +
            delta(R"("reasoning_content":"","reasoning":"")") + delta(R"("content":"Hi","reasoning":"!")") +
            line("there") + "data: [DONE]\n\n"});
  // Empty content gives an empty answer piece and null content gives none, while the third line,
  // with both thinking fields empty, gives nothing.
  EXPECT_EQ(run.pieces, (std::vector<std::string>{"think:hmm", "", "think: so", "think:!", "Hi", "there"}));
}

TEST(CompletionStreamReader, AReportedFailureEndsTheReading) {
  const Outcome run =
      read({line("a") + "data: {\"error\":{\"message\":\"boom\"}}\n" + line("b"), "data: [DONE]\n", line("c")});
  // "b" is dropped because it shares the failure's chunk, "c" because the reader has stopped.
  EXPECT_EQ(run.pieces, (std::vector<std::string>{"a"}));
  EXPECT_EQ(run.failure, "boom");
}

TEST(CompletionStreamReader, ALineOverTheLimitEndsTheReadingAsTooLong) {
  const std::string too_long = "data: " + std::string(64, 'x') + "\n";
  // The line for "a" has 45 characters and fits in 48; the long one has 70, of which the first
  // feed brings 30.
  CompletionStreamReader reader(/*max_line=*/48);
  std::vector<std::string> pieces;
  const auto keep = [&](CompletionStreamReader::Piece, std::string_view piece) {
    pieces.emplace_back(piece);
    return true;
  };
  EXPECT_TRUE(reader.feed(line("a") + too_long.substr(0, 30), keep));  // still within the limit
  EXPECT_FALSE(reader.line_too_long());
  EXPECT_FALSE(reader.feed(too_long.substr(30) + line("b"), keep));
  EXPECT_FALSE(reader.feed(line("c"), keep));
  EXPECT_FALSE(reader.finish(keep));
  EXPECT_EQ(pieces, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(reader.line_too_long());
  EXPECT_FALSE(reader.failure());
}

TEST(CompletionStreamReader, TheLastLineWithoutLineFeedIsReadWhenTheBodyEnds) {
  const std::string last = "data: {\"choices\":[{\"delta\":{\"content\":\"end\"}}]}";
  EXPECT_EQ(read({line("a") + last}).pieces, (std::vector<std::string>{"a", "end"}));
  EXPECT_EQ(read({line("a") + last}, /*finish=*/false).pieces, (std::vector<std::string>{"a"}));
}

TEST(CompletionStreamReader, AHandlerThatSaysStopEndsTheReading) {
  CompletionStreamReader reader;
  std::vector<std::string> pieces;
  const auto two_only = [&](CompletionStreamReader::Piece, std::string_view piece) {
    pieces.emplace_back(piece);
    // The piece is recorded before the handler refuses, so "b" is in the result and "c" is not.
    return pieces.size() < 2;
  };
  EXPECT_FALSE(reader.feed(line("a") + line("b") + line("c"), two_only));
  EXPECT_FALSE(reader.feed(line("d"), two_only));
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(reader.failure());
}

}  // namespace
}  // namespace vellumbird::ai
