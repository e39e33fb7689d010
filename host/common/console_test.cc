// Standard output captured in a temporary file while each test runs.
#include "host/common/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace vellumbird::console {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved_, 0);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    capture_ = ::dup(::fileno(file));
    std::fclose(file);
    ASSERT_EQ(::dup2(capture_, STDOUT_FILENO), STDOUT_FILENO);
  }
  void TearDown() override {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    ::close(capture_);
  }
  // What has reached standard output so far.
  std::string written() const {
    std::string out;
    char buffer[4096];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(capture_, buffer, sizeof buffer, at);
      if (n <= 0) return out;
      out.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  int saved_ = -1, capture_ = -1;
};

TEST_F(ConsoleTest, BatchHoldsItsThreadsLinesUntilTheOutermostEndsThenWritesThemInOrder) {
  out_line("before");
  {
    LineBatch batch;
    out_line("first");
    {
      LineBatch inner;
      out_line("second");
    }
    EXPECT_EQ(written(), "before\n");  // an inner batch's end writes nothing
    // Another thread's line is not held, and does not wait for the batch.
    std::thread([] { out_line("other thread"); }).join();
    EXPECT_EQ(written(), "before\nother thread\n");
    out_line("third");
  }
  EXPECT_EQ(written(), "before\nother thread\nfirst\nsecond\nthird\n");
  out_line("after");  // no batch open: written at once
  EXPECT_EQ(written(), "before\nother thread\nfirst\nsecond\nthird\nafter\n");
}

TEST_F(ConsoleTest, EmptyBatchWritesNothingAndLinesKeepTheirBytes) {
  { LineBatch batch; }
  EXPECT_EQ(written(), "");
  const std::string long_line(100000, 'x');
  {
    LineBatch batch;
    out_line("");
    out_line(long_line);
    out_line("{\"event\":\"ai_response\",\"payload\":\"é\\n\"}");
  }
  EXPECT_EQ(written(), "\n" + long_line + "\n{\"event\":\"ai_response\",\"payload\":\"é\\n\"}\n");
}

}  // namespace
}  // namespace vellumbird::console
