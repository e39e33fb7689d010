/*
 * Drives run_invoke end to end with a real TaskRunner and a CommandService whose handlers are
 * small fakes, then checks the exit code and the lines written. The fixture parses each output
 * line back to JSON and collects it under a mutex, because outcomes and events arrive from several
 * threads. One fake answers at once and streams its events later from a background task; the other
 * answers, stalls or throws depending on its text. Tests that read several input lines compare by
 * content or by id, since calls may end in another order than they were read. A separate test
 * holds event_line to the bytes of the serialized object.
 */
#include "host/cli/invoke_cli.h"

#include <gtest/gtest.h>

#include "host/common/json_text.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vellumbird {
namespace {

using nlohmann::json;

class InvokeCliTest : public ::testing::Test {
 protected:
  // Returns the exit code and appends the output to lines_, which is not cleared between runs, so
  // a test that calls this three times sees the lines of three runs in order. The input stream and
  // the writer live only for this call, which is enough because run_invoke returns after the tasks
  // it started have ended.
  int run(std::vector<std::string> args, const std::string& input = "") {
    std::istringstream in(input);
    return run_invoke(args, service_, runner_, in, [this](std::string_view line) {
      std::lock_guard guard(mutex_);
      lines_.push_back(json::parse(line));
    });
  }

  // Declared before service_, which is constructed from it. Members are destroyed in reverse
  // order, so the runner also outlives the service.
  TaskRunner runner_;
  // A "completion" that streams in the background after its call has answered.
  CommandService service_{
      runner_, CommandHandlers{
                   .stream_ai_completion = [this](StreamAiCompletionArgs a, const EventEmitter& emit) -> Answer {
                     // The task runs on after the handler has returned, so it captures its own
                     // copies of the emitter and the prompt. Capturing `emit` or `a` by reference
                     // would leave them dangling.
                     const bool started = runner_.spawn([emit, prompt = a.payload.prompt] {
                       // The pause lets the call's answer be written before the first event, the
                       // order that the tests on completions expect.
                       std::this_thread::sleep_for(std::chrono::milliseconds(50));
                       emit("ai_response", prompt);
                       emit("ai_done", nullptr);
                     });
                     // A refused spawn turns into a failed call, so a completion that never
                     // started is not reported as answered.
                     return started ? Answer(nullptr) : std::unexpected("no worker");
                   },
                   .detect_lang_command = [this](DetectLangArgs a) -> Answer {
                     // "slow" holds a worker a while, counting how many run at once.
                     const std::string_view text = a.text;
                     if (text == "slow") {
                       const int now = ++in_flight_;
                       // Raises the recorded peak to `now` without losing a higher value from
                       // another thread. A failed exchange reloads `seen`: with now = 3 and seen =
                       // 2, if another thread has just stored 4, seen becomes 4, the condition 3 >
                       // 4 is false and the loop ends with the peak still at 4.
                       for (int seen = most_in_flight_;
                            now > seen && !most_in_flight_.compare_exchange_weak(seen, now);) {
                       }
                       // Long enough for calls on other workers to overlap with this one; without
                       // it the peak could stay at 1 even on a pool that works.
                       std::this_thread::sleep_for(std::chrono::milliseconds(20));
                       --in_flight_;
                     }
                     // Leaves the handler by exception, which must come back as an ordinary
                     // failure on that call's id.
                     if (text == "throw") throw std::runtime_error("boom");
                     return text.empty() ? "auto" : "en";
                   },
               }};
  // Atomic because handlers on several pool threads update them at once.
  std::atomic<int> in_flight_ = 0, most_in_flight_ = 0;
  std::mutex mutex_;
  std::vector<json> lines_;
};

TEST_F(InvokeCliTest, OneCommandPrintsItsOutcomeAndExitCode) {
  EXPECT_EQ(run({"detect_lang_command", R"({"text":"hello"})"}), 0);
  EXPECT_EQ(run({"detect_lang_command", "{}"}), 1);
  EXPECT_EQ(run({"detect_lang_command", "{oops"}), 1);
  // One line from each of the three runs. ASSERT stops the test here on a mismatch, before the
  // indexing below could go out of range.
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_EQ(lines_[0], (json{{"answer", "en"}}));
  EXPECT_EQ(lines_[1], (json{{"failure",
                              "invalid args `text` for command `detect_lang_command`: "
                              "command detect_lang_command missing required key text"}}));
  EXPECT_TRUE(lines_[2]["failure"].get<std::string>().starts_with("arguments are not JSON"));
}

TEST_F(InvokeCliTest, WaitsForTheCompletionItStarted) {
  EXPECT_EQ(run({"stream_ai_completion", R"({"endpoint":"e","payload":{"model":"m","prompt":"p","stream":true}})"}), 0);
  // The handler answers at once and its events follow about 50 ms later, so three lines are
  // present only if run_invoke waited for the background task as well as for the call.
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
  // Five input lines give four outcomes: two answers, and one failure each for the text that is
  // not JSON and for the object without "cmd". The blank line gives none. The two failures make
  // the exit code 1 although the other calls are answered.
  EXPECT_EQ(run({"-"}, input), 1);
  std::multiset<std::string> seen;
  for (const auto& l : lines_) seen.insert(l.dump());
  EXPECT_EQ(seen.count(R"({"answer":"auto"})"), 1u);
  EXPECT_EQ(seen.count(R"({"answer":"en"})"), 1u);
  EXPECT_EQ(lines_.size(), 4u);
  EXPECT_EQ(run({"-"}, "{\"cmd\":\"detect_lang_command\",\"args\":{\"text\":\"hi\"}}"), 0);  // no final line feed
}

// Builds one input line, with its line feed. A null id leaves the "id" key out altogether rather
// than sending null.
std::string call_line(const json& id, const std::string& command, const json& args) {
  json line{{"cmd", command}, {"args", args}};
  if (!id.is_null()) line["id"] = id;
  return line.dump() + "\n";
}

TEST_F(InvokeCliTest, AnInputLinesIdComesBackOnItsOutcomeAndItsEvents) {
  const json completion{{"endpoint", "e"}, {"payload", {{"model", "m"}, {"prompt", "p"}, {"stream", true}}}};
  const std::string input =
      call_line("c1", "stream_ai_completion", completion) + call_line(7, "detect_lang_command", {{"text", "hi"}}) +
      call_line(2.5, "detect_lang_command", json::object()) +  // unbound args
      call_line("x", "no_such_command", json::object()) + call_line("t", "detect_lang_command", {{"text", "throw"}}) +
      R"({"id":"m","args":{}})" + "\n" +                          // no cmd: still tied to its id
      R"({"id":{"a":1},"cmd":"detect_lang_command"})" + "\n" +    // an id that cannot be one
      call_line(nullptr, "detect_lang_command", {{"text", ""}});  // no id: as before
  EXPECT_EQ(run({"-"}, input), 1);

  std::map<std::string, std::vector<json>> by_id;
  // Groups by the id's JSON text, so a string id keeps its quotes ("c1" in quotes) and a number
  // does not (7). Within a group the order of writing is kept, which lets the checks below compare
  // a call's answer and events in sequence.
  for (const json& l : lines_) by_id[l.contains("id") ? l["id"].dump() : "none"].push_back(l);
  EXPECT_EQ(by_id[R"("c1")"], (std::vector<json>{{{"id", "c1"}, {"answer", nullptr}},
                                                 {{"id", "c1"}, {"event", "ai_response"}, {"payload", "p"}},
                                                 {{"id", "c1"}, {"event", "ai_done"}, {"payload", nullptr}}}));
  EXPECT_EQ(by_id["7"], (std::vector<json>{{{"id", 7}, {"answer", "en"}}}));
  ASSERT_EQ(by_id["2.5"].size(), 1u);
  EXPECT_TRUE(by_id["2.5"][0]["failure"].get<std::string>().starts_with("invalid args `text`"));
  ASSERT_EQ(by_id[R"("x")"].size(), 1u);
  EXPECT_TRUE(by_id[R"("x")"][0].contains("failure"));
  EXPECT_EQ(by_id[R"("t")"],
            (std::vector<json>{{{"id", "t"}, {"failure", "command detect_lang_command failed: boom"}}}));
  EXPECT_EQ(by_id[R"("m")"],
            (std::vector<json>{{{"id", "m"}, {"failure", "input line needs {\"cmd\": NAME, \"args\": {...}}"}}}));
  EXPECT_EQ(by_id["none"], (std::vector<json>{{{"failure", "input line's \"id\" must be a string or a number"}},
                                              {{"answer", "auto"}}}));
  // Six ids and "none". Looking up an absent key above would have added an empty group and failed
  // its own check, so this one catches lines carrying an id that was not sent.
  EXPECT_EQ(by_id.size(), 7u);
}

TEST_F(InvokeCliTest, InputLinesRunOnABoundedPool) {
  // Six times as many calls as workers, so that the pool is kept full and later lines have to wait
  // for a free thread.
  const int calls = 6 * static_cast<int>(invoke_workers());
  std::string input;
  for (int i = 0; i < calls; ++i) input += call_line(i, "detect_lang_command", {{"text", "slow"}});
  EXPECT_EQ(run({"-"}, input), 0);

  EXPECT_LE(most_in_flight_, static_cast<int>(invoke_workers()));
  EXPECT_GE(most_in_flight_, 2);  // and they do run side by side
  std::set<int> answered;
  for (const json& l : lines_)
    if (l == json{{"id", l["id"]}, {"answer", "en"}}) answered.insert(l["id"].get<int>());
  // The set drops repeats, so this shows that each id was answered; the line count below then
  // shows that none was answered twice and nothing else was written.
  EXPECT_EQ(answered.size(), static_cast<std::size_t>(calls));
  EXPECT_EQ(lines_.size(), static_cast<std::size_t>(calls));
}

TEST_F(InvokeCliTest, UsageErrors) {
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(run({"-", "x"}), 2);
  EXPECT_EQ(run({"a", "{}", "extra"}), 2);
  // Usage errors are told by exit code 2 alone here: nothing reaches the line writer.
  EXPECT_TRUE(lines_.empty());
}

// An event's line is put together by hand: the very bytes the whole object
// would give, whatever the payload and the id hold.
TEST(EventLineTest, SameBytesAsTheObject) {
  // 0xff can't occur in UTF-8 and 0xc3 is a lead byte with nothing after it, so both need the
  // serializer's handling of invalid text, which event_line must match.
  const std::string bad_utf8 = "a\xff\xc3";
  const json payloads[] = {
      "piece 1",  nullptr,  "quote \" backslash \\ newline \n tab \t \x01",
      "é 中文 😀", bad_utf8, json{{"b", 1}, {"a", json::array({1.5, true, "x"})}},
  };
  const std::optional<json> ids[] = {std::nullopt, json("c1"), json(7), json(-2.5), json("id \"quoted\" é")};
  for (const std::string_view event : {"ai_response", "ai_done", "odd \"name\""}) {
    for (const json& payload : payloads) {
      for (const auto& id : ids) {
        // json keeps object keys sorted, so "id" lands between "event" and "payload" whatever the
        // order of insertion. The hand-built line has to use that order too. The loops try 3
        // events, 6 payloads and 5 ids, 90 combinations.
        json object{{"event", event}, {"payload", payload}};
        if (id) object["id"] = *id;
        EXPECT_EQ(event_line(event, payload, id), to_json_text(object)) << to_json_text(object);
      }
    }
  }
}

}  // namespace
}  // namespace vellumbird
