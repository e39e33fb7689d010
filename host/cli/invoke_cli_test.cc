#include "host/cli/invoke_cli.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

namespace vellumbird {
namespace {

using nlohmann::json;

class InvokeCliTest : public ::testing::Test {
 protected:
  int run(std::vector<std::string> args, const std::string& input = "") {
    std::istringstream in(input);
    return run_invoke(args, service_, runner_, in, [this](std::string_view line) {
      std::lock_guard guard(mutex_);
      lines_.push_back(json::parse(line));
    });
  }

  TaskRunner runner_;
  // A "completion" that streams in the background after its call has answered.
  CommandService service_{
      runner_, CommandHandlers{
                   .stream_ai_completion = [this](StreamAiCompletionArgs a, const EventEmitter& emit) -> Answer {
                     const bool started = runner_.spawn([emit, prompt = a.payload.prompt] {
                       std::this_thread::sleep_for(std::chrono::milliseconds(50));
                       emit("ai_response", prompt);
                       emit("ai_done", nullptr);
                     });
                     return started ? Answer(nullptr) : std::unexpected("no worker");
                   },
                   .detect_lang_command = [](DetectLangArgs a) -> Answer { return a.text.empty() ? "auto" : "en"; },
               }};
  std::mutex mutex_;
  std::vector<json> lines_;
};

TEST_F(InvokeCliTest, OneCommandPrintsItsOutcomeAndExitCode) {
  EXPECT_EQ(run({"detect_lang_command", R"({"text":"hello"})"}), 0);
  EXPECT_EQ(run({"detect_lang_command", "{}"}), 1);
  EXPECT_EQ(run({"detect_lang_command", "{oops"}), 1);
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_EQ(lines_[0], (json{{"answer", "en"}}));
  EXPECT_EQ(lines_[1], (json{{"failure",
                              "invalid args `text` for command `detect_lang_command`: "
                              "command detect_lang_command missing required key text"}}));
  EXPECT_TRUE(lines_[2]["failure"].get<std::string>().starts_with("arguments are not JSON"));
}

TEST_F(InvokeCliTest, WaitsForTheCompletionItStarted) {
  EXPECT_EQ(run({"stream_ai_completion", R"({"endpoint":"e","payload":{"model":"m","prompt":"p","stream":true}})"}), 0);
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_EQ(lines_[0], (json{{"answer", nullptr}}));
  EXPECT_EQ(lines_[1], (json{{"event", "ai_response"}, {"payload", "p"}}));
  EXPECT_EQ(lines_[2], (json{{"event", "ai_done"}, {"payload", nullptr}}));
}

TEST_F(InvokeCliTest, ReadsCallsFromInputLines) {
  const std::string input =
      "{\"cmd\":\"detect_lang_command\",\"args\":{\"text\":\"\"}}\n"
      "\n"
      "not json\n"
      "{\"args\":{}}\n"
      "{\"cmd\":\"detect_lang_command\",\"args\":{\"text\":\"hi\"}}\n";
  EXPECT_EQ(run({"-"}, input), 1);
  std::multiset<std::string> seen;
  for (const auto& l : lines_) seen.insert(l.dump());
  EXPECT_EQ(seen.count(R"({"answer":"auto"})"), 1u);
  EXPECT_EQ(seen.count(R"({"answer":"en"})"), 1u);
  EXPECT_EQ(lines_.size(), 4u);
  EXPECT_EQ(run({"-"}, "{\"cmd\":\"detect_lang_command\",\"args\":{\"text\":\"hi\"}}"), 0);  // no final line feed
}

TEST_F(InvokeCliTest, UsageErrors) {
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(run({"-", "x"}), 2);
  EXPECT_EQ(run({"a", "{}", "extra"}), 2);
  EXPECT_TRUE(lines_.empty());
}

}  // namespace
}  // namespace vellumbird
