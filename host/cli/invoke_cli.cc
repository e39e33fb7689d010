#include "host/cli/invoke_cli.h"

#include <atomic>

#include "host/common/console.h"
#include "host/common/json_parse.h"
#include "host/common/json_text.h"

namespace vellumbird {
namespace {

using nlohmann::json;

constexpr std::string_view kUsage =
    "usage: vellumbird invoke COMMAND [JSON-ARGS]\n"
    "       vellumbird invoke -   (reads {\"cmd\": NAME, \"args\": {...}} lines from standard input)";

class Session {
 public:
  Session(CommandService& service, TaskRunner& runner, const LineWriter& write_line)
      : service_(service), runner_(runner), write_line_(write_line) {}

  // Starts one call; its outcome is written when it arrives.
  void start(std::string command, json args) {
    service_.call(
        std::move(command), std::move(args),
        [this](std::string_view event, json payload) {
          write_line_(to_json_text(json{{"event", event}, {"payload", std::move(payload)}}));
        },
        [this](Answer answer) {
          if (answer) {
            write_line_(to_json_text(json{{"answer", *answer}}));
          } else {
            failed_ = true;
            write_line_(to_json_text(json{{"failure", answer.error()}}));
          }
        });
  }

  void fail(const std::string& text) {
    failed_ = true;
    write_line_(to_json_text(json{{"failure", text}}));
  }

  int finish() {
    runner_.wait_idle();
    return failed_ ? 1 : 0;
  }

 private:
  CommandService& service_;
  TaskRunner& runner_;
  const LineWriter& write_line_;
  std::atomic<bool> failed_ = false;
};

}  // namespace

int run_invoke(std::span<const std::string> args, CommandService& service, TaskRunner& runner, std::istream& input,
               const LineWriter& write_line) {
  if (args.empty() || args.size() > 2 || (args[0] == "-" && args.size() != 1)) {
    console::err_line(kUsage);
    return 2;
  }
  Session session(service, runner, write_line);

  if (args[0] != "-") {
    json call_args = json::object();
    if (args.size() == 2) {
      auto parsed = parse_json(args[1]);
      if (!parsed) {
        session.fail("arguments are not JSON: " + parsed.error());
        return session.finish();
      }
      call_args = std::move(*parsed);
    }
    session.start(args[0], std::move(call_args));
    return session.finish();
  }

  std::string line;
  while (std::getline(input, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto parsed = parse_json(line);
    if (!parsed) {
      session.fail("input line is not JSON: " + parsed.error());
      continue;
    }
    json& request = *parsed;
    auto cmd = request.is_object() ? request.find("cmd") : request.end();
    if (!request.is_object() || cmd == request.end() || !cmd->is_string()) {
      session.fail("input line needs {\"cmd\": NAME, \"args\": {...}}");
      continue;
    }
    auto call_args = request.value("args", json::object());
    session.start(cmd->get<std::string>(), std::move(call_args));
  }
  return session.finish();
}

}  // namespace vellumbird
