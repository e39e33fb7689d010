/*
 * Drives the service with real worker threads and small lambda handlers, checking which thread
 * runs a body, how many replies arrive and the exact failure texts. Several tests block on a
 * future, so a reply that never comes hangs them instead of failing them.
 */
#include "host/commands/command_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vellumbird {
namespace {

using nlohmann::json;

// Makes an asynchronous call look synchronous. The reply callback captures the local promise by
// reference, so the function has to wait for the reply before it returns.
Answer call_and_wait(CommandService& service, const std::string& command, json args) {
  std::promise<Answer> answer;
  service.call(
      command, std::move(args), [](std::string_view, json) {}, [&](Answer a) { answer.set_value(std::move(a)); });
  return answer.get_future().get();
}

TEST(CommandService, RunsEachCallOnAWorkerAndAnswersOnce) {
  TaskRunner runner;
  std::atomic<int> calls = 0;
  std::thread::id handler_thread;
  CommandService service(runner, CommandHandlers{.detect_lang_command = [&](DetectLangArgs a) -> Answer {
                           ++calls;
                           handler_thread = std::this_thread::get_id();
                           return a.text + "!";
                         }});
  auto answer = call_and_wait(service, "detect_lang_command", json{{"text", "hi"}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "hi!");
  // The worker wrote this plain variable before it replied, and waiting on the future makes that
  // write visible here.
  EXPECT_NE(handler_thread, std::this_thread::get_id());

  // A binding failure never reaches the command body.
  auto failed = call_and_wait(service, "detect_lang_command", json{{"text", 1}});
  EXPECT_FALSE(failed.has_value());
  // Still the one call made with "hi"; the second, whose text was a number, ended in binding.
  EXPECT_EQ(calls, 1);
}

TEST(CommandService, ACallDoesNotWaitForAnEarlierOne) {
  TaskRunner runner;
  std::promise<void> release;
  auto released = release.get_future().share();
  CommandService service(runner, CommandHandlers{
                                     .get_ai_models = [&](GetAiModelsArgs) -> Answer {
                                       released.wait();
                                       return json::array();
                                     },
                                     .detect_lang_command = [](DetectLangArgs) -> Answer { return "en"; },
                                 });
  std::promise<Answer> slow;
  service.call(
      "get_ai_models", json{{"endpoint", "e"}}, [](std::string_view, json) {},
      [&](Answer a) { slow.set_value(std::move(a)); });
  // The first handler is still blocked here, since release is set only afterwards. If calls ran
  // one after another, this wait would never end.
  EXPECT_EQ(*call_and_wait(service, "detect_lang_command", json{{"text", "x"}}), "en");
  release.set_value();
  EXPECT_TRUE(slow.get_future().get().has_value());
}

TEST(CommandService, MissingBodyAndFailingBodyAnswerWithText) {
  TaskRunner runner;
  CommandService service(runner, CommandHandlers{.read_document_text = [](ReadDocumentTextArgs) -> Answer {
                           return std::unexpected("不支持的格式");
                         }});
  // A failure the handler returns itself passes through unchanged, without the prefix that thrown
  // ones get.
  EXPECT_EQ(call_and_wait(service, "read_document_text", json{{"path", "a.xyz"}}).error(), "不支持的格式");
  EXPECT_EQ(call_and_wait(service, "get_ai_models", json{{"endpoint", "e"}}).error(),
            "command get_ai_models is not available in this build");
}

TEST(CommandService, FacilitiesAnswerUnderTheirOwnNamesOnly) {
  TaskRunner runner;
  CommandService service(
      runner, CommandHandlers{
                  .facilities = {{"app_version", [](const json&, const EventEmitter&) -> Answer { return "1.0.2"; }}}});
  EXPECT_EQ(*call_and_wait(service, "app_version", json::object()), "1.0.2");
  // One letter more than the registered name: lookup is by whole name, not by prefix.
  EXPECT_EQ(call_and_wait(service, "app_versions", json::object()).error(), "command app_versions not found");
}

TEST(CommandService, ABodyThatThrowsStillAnswersOnceWithAFailure) {
  struct Case {
    std::function<void()> thrower;
    std::string failure;
  };
  // Covers each catch clause, with two cases for std::exception: a plain runtime_error and a JSON
  // type error. The thrown int matches neither typed clause and reaches the catch-all.
  const std::vector<Case> cases = {
      {[] { throw std::runtime_error("boom"); }, "command detect_lang_command failed: boom"},
      {[] { throw std::bad_alloc(); }, "command detect_lang_command failed: not enough memory"},
      {[] { (void)json("text").get<int>(); },
       "command detect_lang_command failed: [json.exception.type_error.302] type must be number, but is string"},
      {[] { throw 42; }, "command detect_lang_command failed: unknown error"},
  };
  for (const auto& c : cases) {
    TaskRunner runner;
    std::atomic<int> replies = 0;
    std::promise<Answer> answer;
    CommandService service(runner, CommandHandlers{.detect_lang_command = [&](DetectLangArgs) -> Answer {
                             c.thrower();
                             return "never";
                           }});
    service.call(
        "detect_lang_command", json{{"text", "x"}}, [](std::string_view, json) {},
        [&](Answer a) {
          // A second set_value would itself throw, so only the first reply fills the promise while
          // the counter records extras.
          if (++replies == 1) answer.set_value(std::move(a));
        });
    // Waiting for the whole task, not just its first reply, lets a late second reply be counted.
    runner.wait_idle();
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(answer.get_future().get().error(), c.failure);
  }
}

TEST(CommandService, ATaskThatThrowsStillLeavesTheRunnerUsable) {
  TaskRunner runner;
  // Throws straight into the runner, with no service in between to catch it.
  ASSERT_TRUE(runner.spawn([] { throw std::runtime_error("boom"); }));
  runner.wait_idle();
  EXPECT_EQ(runner.running(), 0u);
}

}  // namespace
}  // namespace vellumbird
