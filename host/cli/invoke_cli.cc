#include "host/cli/invoke_cli.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "host/common/console.h"
#include "host/common/json_parse.h"
#include "host/common/json_text.h"
#include "host/runtime/worker_pool.h"

namespace vellumbird {
namespace {

using nlohmann::json;

constexpr std::string_view kUsage =
    "usage: vellumbird invoke COMMAND [JSON-ARGS]\n"
    "       vellumbird invoke -   (reads {\"id\": ID, \"cmd\": NAME, \"args\": {...}} lines from standard input;\n"
    "                              \"id\", a string or a number, is optional and comes back on that call's lines)";

// A call's tag: the input line's "id", absent for lines without one.
using CallId = std::optional<json>;

json tagged(json line, const CallId& id) {
  if (id) line["id"] = *id;
  return line;
}

}  // namespace

std::string event_line(std::string_view event, const json& payload, const CallId& id) {
  // The bytes to_json_text gives {"event", "id", "payload"} (keys in that
  // order), put together without building the object or dumping the text
  // values: a fast stream's thousands of events each paid for them.
  std::string line = "{\"event\":";
  append_json_string(line, event);
  if (id) line.append(",\"id\":").append(to_json_text(*id));
  line.append(",\"payload\":");
  // A piece of text, by far the most common payload, is escaped straight in.
  if (payload.is_string())
    append_json_string(line, payload.get_ref<const std::string&>());
  else
    line.append(to_json_text(payload));
  line.push_back('}');
  return line;
}

namespace {

class Session {
 public:
  Session(CommandService& service, TaskRunner& runner, const LineWriter& write_line)
      : service_(service), runner_(runner), write_line_(write_line) {}

  // Starts one call on the task runner; its outcome is written when it arrives.
  void start(std::string command, json args) {
    service_.call(std::move(command), std::move(args), emitter(std::nullopt),
                  [this](Answer answer) { write_outcome(std::move(answer), std::nullopt); });
  }

  // Runs one call of the input on the calling thread (a pool worker).
  void run(const std::string& command, const json& args, const CallId& id) {
    write_outcome(service_.answer(command, args, emitter(id)), id);
  }

  void fail(const std::string& text, const CallId& id = std::nullopt) {
    failed_ = true;
    write_line_(to_json_text(tagged(json{{"failure", text}}, id)));
  }

  int finish() {
    runner_.wait_idle();
    return failed_ ? 1 : 0;
  }

 private:
  EventEmitter emitter(CallId id) {
    return [this, id = std::move(id)](std::string_view event, json payload) {
      write_line_(event_line(event, payload, id));
    };
  }

  void write_outcome(Answer answer, const CallId& id) {
    if (answer)
      write_line_(to_json_text(tagged(json{{"answer", std::move(*answer)}}, id)));
    else
      fail(answer.error(), id);
  }

  CommandService& service_;
  TaskRunner& runner_;
  const LineWriter& write_line_;
  std::atomic<bool> failed_ = false;
};

// Reads one `{"id"?, "cmd", "args"?}` line and runs its call, on a pool worker.
void run_input_line(Session& session, const std::string& line) {
  auto parsed = parse_json(line);
  if (!parsed) {
    session.fail("input line is not JSON: " + parsed.error());
    return;
  }
  json& request = *parsed;
  if (!request.is_object()) {
    session.fail("input line needs {\"cmd\": NAME, \"args\": {...}}");
    return;
  }
  CallId id;
  if (auto found = request.find("id"); found != request.end()) {
    if (!found->is_string() && !found->is_number()) {
      session.fail("input line's \"id\" must be a string or a number");
      return;
    }
    id = std::move(*found);
  }
  auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) {
    session.fail("input line needs {\"cmd\": NAME, \"args\": {...}}", id);
    return;
  }
  session.run(cmd->get<std::string>(), request.value("args", json::object()), id);
}

// Runs each input line on the pool. Reading is all this thread does: the
// lines are parsed on the workers, so a script's thousands of short calls are
// not held up behind one thread's parsing.
void run_input_lines(Session& session, std::istream& input) {
  // A bounded pool keeps thousands of lines from becoming thousands of
  // threads, and its bounded queue keeps a fast producer from being read far
  // ahead.
  WorkerPool pool(invoke_workers(), 16 * invoke_workers());
  std::string line;
  while (std::getline(input, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    pool.submit([&session, line = std::move(line)] { run_input_line(session, line); });
  }
  pool.wait_idle();
}

}  // namespace

std::size_t invoke_workers() {
  // At least four, so a few calls that wait on the network leave room for
  // the rest; at most sixteen, whatever the machine.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 4, 16);
}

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

  run_input_lines(session, input);
  return session.finish();
}

}  // namespace vellumbird
