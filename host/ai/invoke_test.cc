// The built `vellumbird invoke` runs the three AI commands end to end, as
// scripts and the end-to-end tests use it, against the scripted server.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/server/scripted_ai_server.h"

namespace vellumbird::ai {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using test_server::Ending;
using test_server::Reply;
using test_server::Scenario;
using test_server::ScriptedAiServer;

// The outcome of one shell command. `exit_code` stays -1 when the shell could not be started or
// did not exit normally, so it matches neither 0 nor 1, the codes the tests expect. `lines` holds
// just what is_ai_output() lets through.
struct ProcessRun {
  int exit_code = -1;
  std::vector<std::string> lines;
};

// The lines of interest here: the JSON lines of `invoke` and the AI client's
// own log lines; other host log lines (the PDF engine's binding) are not.
bool is_ai_output(const std::string& line) {
  // The abort message must match in full, while the other two need only their opening. The tests
  // compare whole vectors of lines, so a new kind of output has to be let in here before a test
  // can see it in `ProcessRun::lines`.
  return line.starts_with("{") || line == "AI Task Aborted." || line.starts_with("API Error: ");
}

// Runs `shell` (which starts the binary) and collects the lines of interest
// of its standard output; `on_line` sees each line as it arrives.
ProcessRun run_shell(const std::string& shell, const std::function<void(const std::string&)>& on_line = {}) {
  ProcessRun run;
  FILE* pipe = ::popen(shell.c_str(), "r");
  if (!pipe) return run;
  std::string line;
  // `c` is an int so that EOF stays distinct from every byte value. A line counts only once its
  // newline arrives: text after the last newline is neither passed to `on_line` nor collected.
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c == '\n') {
      // Called before the filter, so the callback also sees lines that `lines` leaves out. It runs
      // inside the read loop, possibly while the command is still running, which lets a test react
      // to output in mid-run.
      if (on_line) on_line(line);
      if (is_ai_output(line)) run.lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  const int status = ::pclose(pipe);
  // pclose() gives a wait status, not an exit code, so it has to be unpacked. For a pipeline the
  // shell reports the last command's code, which in the stop test below is that of `invoke -`.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Makes `text` a single shell word. Nothing is special inside single quotes except the quote
// itself, so each one closes the string, adds an escaped quote and opens it again: `it's` becomes
// `'it'\''s'`. JSON arguments need this for their double quotes and spaces.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string invoke(const std::string& command, const json& args) {
  return std::string(VELLUMBIRD_BINARY) + " invoke " + command + " " + quoted(args.dump());
}

// `lines` without the first answer line of a completion's start, which may
// come before or after the completion's first events.
std::vector<std::string> without_start_answer(std::vector<std::string> lines) {
  // Matches the whole line, so an answer that carries an id is not found. Only the first match
  // goes: when a stop command has also answered null, one such line remains for the test to check.
  const auto answer = std::find(lines.begin(), lines.end(), R"({"answer":null})");
  EXPECT_NE(answer, lines.end());
  // EXPECT_NE above records a failure but carries on, and erasing end() would be undefined
  // behaviour.
  if (answer != lines.end()) lines.erase(answer);
  return lines;
}

json payload() { return json{{"model", "m"}, {"prompt", "p"}, {"stream", true}}; }

TEST(VellumbirdInvoke, RunsTheThreeAiCommands) {
  // The two completion replies serve the two completions below in turn: the first sends both
  // pieces and ends, the second sends "a" and then hangs, so that only a stop can end it.
  ScriptedAiServer server(Scenario{{
      {"/v1/models", {Reply::body(200, R"({"object":"list","data":[{"id":"m1","object":"model"},{"id":"m2"}]})")}},
      {"/v1/chat/completions", {Reply::sse({"Bon", "jour"}), Reply::sse({"a"}).end_with(Ending::hang)}},
  }});

  // The extra slash at the end of the endpoint must still lead to the scripted path `/v1/models`.
  // The model "m2" comes without an "object", which the answer has to show as null instead of
  // leaving it out.
  const ProcessRun models = run_shell(invoke("get_ai_models", json{{"endpoint", server.url() + "/"}}));
  EXPECT_EQ(models.exit_code, 0);
  EXPECT_EQ(models.lines,
            (std::vector<std::string>{R"({"answer":[{"id":"m1","object":"model"},{"id":"m2","object":null}]})"}));

  // It returns once the completion it started has ended.
  const ProcessRun completion =
      run_shell(invoke("stream_ai_completion", json{{"endpoint", server.url()}, {"payload", payload()}}));
  EXPECT_EQ(completion.exit_code, 0);
  EXPECT_EQ(without_start_answer(completion.lines),
            (std::vector<std::string>{R"({"event":"ai_response","payload":"Bon"})",
                                      R"({"event":"ai_response","payload":"jour"})",
                                      R"({"event":"ai_done","payload":null})"}));

  // A completion that never ends is stopped by a later input line, sent
  // once its first piece has been printed.
  const std::string go = ::testing::TempDir() + "/vellumbird-invoke-stop-" + std::to_string(::getpid());
  // A file left under this name would end the shell's wait loop at once, and the stop could then
  // be sent before the first piece was printed.
  std::remove(go.c_str());
  const json start{{"cmd", "stream_ai_completion"}, {"args", {{"endpoint", server.url()}, {"payload", payload()}}}};
  // The subshell feeds `invoke -` through a pipe: the start line first, then nothing until the
  // file `go` exists, then the stop line. The callback creates that file when it sees the first
  // ai_response, so the order is fixed by events and not by a guessed delay.
  const ProcessRun stopped =
      run_shell("(echo " + quoted(start.dump()) + "; while [ ! -e " + quoted(go) + " ]; do sleep 0.01; done; " +
                    "echo '{\"cmd\":\"stop_ai_completion\"}') | " + VELLUMBIRD_BINARY + " invoke -",
                [&](const std::string& line) {
                  if (line.find("ai_response") != std::string::npos) std::fclose(std::fopen(go.c_str(), "w"));
                });
  std::remove(go.c_str());
  EXPECT_EQ(stopped.exit_code, 0);
  // The start and the stop both answer null. without_start_answer() takes the first of the two, so
  // the one expected last here belongs to the stop, after the abort has been logged.
  EXPECT_EQ(without_start_answer(stopped.lines), (std::vector<std::string>{R"({"event":"ai_response","payload":"a"})",
                                                                           "AI Task Aborted.", R"({"answer":null})"}));

  // With no completion running, a stop still succeeds and gives the same null answer.
  const ProcessRun idle_stop = run_shell(invoke("stop_ai_completion", json::object()));
  EXPECT_EQ(idle_stop.exit_code, 0);
  EXPECT_EQ(idle_stop.lines, (std::vector<std::string>{R"({"answer":null})"}));
}

// Runs `invoke -` on `input` (one line per call), through a file.
ProcessRun invoke_lines(const std::string& input) {
  // The process id keeps test processes that run side by side apart. Calls within one process
  // share the name, so each removes its file before returning.
  const std::string file = ::testing::TempDir() + "/vellumbird-invoke-lines-" + std::to_string(::getpid());
  if (std::FILE* f = std::fopen(file.c_str(), "w")) {
    std::fputs(input.c_str(), f);
    std::fclose(f);
  }
  ProcessRun run = run_shell(std::string(VELLUMBIRD_BINARY) + " invoke - < " + quoted(file));
  std::remove(file.c_str());
  return run;
}

TEST(VellumbirdInvoke, InputLinesIdsComeBackOnTheirAnswersAndEvents) {
  ScriptedAiServer server(Scenario{{
      {"/v1/chat/completions", {Reply::sse({"Bon", "jour"})}},
      {"/v1/models", {Reply::body(200, R"({"object":"list","data":[{"id":"m1"}]})")}},
  }});
  // Three ways to label a call: a string id, a number and no id. Each must come back with its type
  // unchanged, and the call without one must get an answer without an "id" key.
  const ProcessRun run = invoke_lines(
      json{{"id", "job-1"},
           {"cmd", "stream_ai_completion"},
           {"args", {{"endpoint", server.url()}, {"payload", payload()}}}}
          .dump() +
      "\n" + json{{"id", 2}, {"cmd", "get_ai_models"}, {"args", {{"endpoint", server.url()}}}}.dump() + "\n" +
      json{{"cmd", "detect_lang_command"}, {"args", {{"text", "Bonjour tout le monde"}}}}.dump() + "\n");
  EXPECT_EQ(run.exit_code, 0);

  std::vector<json> completion, others;
  for (const std::string& line : run.lines) {
    // A line that is not JSON, such as a log line, makes parse() throw and so fails the test.
    const json parsed = json::parse(line);
    (parsed.value("id", json()) == "job-1" ? completion : others).push_back(parsed);
  }
  // The completion's start answer may come before or after its first events.
  const json start{{"id", "job-1"}, {"answer", nullptr}};
  // The helper without_start_answer() looks for an answer without an id, so this one is removed by
  // hand. It has to be an ASSERT, because the erase below needs the element to exist.
  ASSERT_EQ(std::count(completion.begin(), completion.end(), start), 1);
  completion.erase(std::find(completion.begin(), completion.end(), start));
  EXPECT_EQ(completion, (std::vector<json>{{{"id", "job-1"}, {"event", "ai_response"}, {"payload", "Bon"}},
                                           {{"id", "job-1"}, {"event", "ai_response"}, {"payload", "jour"}},
                                           {{"id", "job-1"}, {"event", "ai_done"}, {"payload", nullptr}}}));
  // Calls may end in any order, so both sides are sorted by the JSON library's own ordering before
  // they are compared. The events of the one completion above are not sorted, since their order
  // matters.
  std::sort(others.begin(), others.end());
  std::vector<json> expected{{{"answer", "fr"}}, {{"id", 2}, {"answer", {{{"id", "m1"}, {"object", nullptr}}}}}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(others, expected);
}

TEST(VellumbirdInvoke, InputLinesRunOnABoundedPool) {
  // Every model list takes 300 ms to answer: the calls a pool of W workers
  // has sent within the first 300 ms are its first round, at most W of them.
  constexpr int kCalls = 40;
  // One slow reply for each call, so that every request is held up and not just the first.
  std::vector<Reply> slow(kCalls, Reply::body(200, R"({"object":"list","data":[]})"));
  for (Reply& r : slow) r.head_delay = 300ms;
  ScriptedAiServer server(Scenario{{{"/v1/models", slow}}});
  std::string input;
  for (int i = 0; i < kCalls; ++i)
    input += json{{"id", i}, {"cmd", "get_ai_models"}, {"args", {{"endpoint", server.url()}}}}.dump() + "\n";
  const ProcessRun run = invoke_lines(input);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.lines.size(), static_cast<std::size_t>(kCalls));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kCalls));
  // The earliest arrival is searched for, so the test does not depend on the order in which the
  // server lists its requests. The ASSERT above ensures there is one to dereference.
  const auto first = std::min_element(requests.begin(), requests.end(), [](const auto& a, const auto& b) {
                       return a.received < b.received;
                     })->received;
  // A worker's second request can come only after its first was answered, at least 300 ms after
  // `first`, so the strict `<` leaves it out. With 16 workers the 40 calls would go out as 16, 16
  // and 8, giving 16 here; calls run one after another would give 1.
  const auto first_round =
      std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.received - first < 300ms; });
  EXPECT_GE(first_round, 2);   // side by side
  EXPECT_LE(first_round, 16);  // never a thread per call (invoke_workers() is at most 16)
}

TEST(VellumbirdInvoke, NeverFollowsARedirectToAnotherHost) {
  // This server has good replies ready on both paths, so a redirect that was followed would
  // succeed and show up in its request list instead of failing unnoticed.
  ScriptedAiServer elsewhere(Scenario{{{"/v1/chat/completions", {Reply::sse({"stolen"})}},
                                       {"/v1/models", {Reply::body(200, R"({"object":"list","data":[]})")}}}},
                             0, "127.0.0.2");
  ScriptedAiServer server;
  const std::string port = std::to_string(server.port());
  const auto redirect = [](int status, const std::string& location) {
    Reply r = Reply::body(status, "");
    r.header("Location", location);
    return r;
  };
  // Set only now because the second target contains the server's own port. The 307 matters for the
  // completion: it keeps the method and body, so following it would repeat the POST with its
  // prompt at the other host.
  server.set_scenario(Scenario{{
      {"/v1/chat/completions", {redirect(307, elsewhere.url() + "/v1/chat/completions")}},
      {"/v1/models", {redirect(302, "http://localhost:" + port + "/v1/models")}},
  }});

  // Stops just before the path, so that both expected messages can be built from it.
  const std::string refused = "redirect to another origin refused for url (" + server.url();
  const json completion_args{{"endpoint", server.url()}, {"apiKey", "sk-1"}, {"payload", payload()}};
  const ProcessRun completion = run_shell(invoke("stream_ai_completion", completion_args) + " 2>&1");
  EXPECT_EQ(completion.exit_code, 0);
  const json error{{"event", "ai_error"},
                   {"payload", refused + "/v1/chat/completions): the service redirected to " + elsewhere.url() +
                                   "/v1/chat/completions"}};
  // The refusal reaches the caller as an event and the exit code stays 0, whereas the refused
  // model list below is a failure with exit code 1. Standard error is merged in, so an "API Error:
  // " log line would show here as an extra line.
  EXPECT_EQ(without_start_answer(completion.lines), (std::vector<std::string>{error.dump()}));

  // localhost is this very server by another name: a followed redirect would show as a second request.
  const ProcessRun models = run_shell(invoke("get_ai_models", json{{"endpoint", server.url()}}));
  EXPECT_EQ(models.exit_code, 1);
  const json failure{{"failure", "无法连接 AI 服务: " + refused +
                                     "/v1/models): the service redirected to http://localhost:" + port + "/v1/models"}};
  EXPECT_EQ(models.lines, (std::vector<std::string>{failure.dump()}));

  // One request for each command, so neither redirect was followed, not even the one that leads
  // back to this server.
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(VellumbirdInvoke, StandardErrorNeverCarriesThePromptOrTheKey) {
  const std::string prompt = "Translate: the confidential merger terms";
  const std::string key = "sk-never-in-a-log";
  // The service repeats the prompt in its error, and the key is appended to the body below, so a
  // log line that quoted the body would give both away.
  const std::string echoed = R"({"error":{"message":"cannot translate: )" + prompt + R"("}})";
  ScriptedAiServer server(Scenario{{{"/v1/chat/completions", {Reply::body(400, echoed + " " + key)}}}});
  json args{{"endpoint", server.url()}, {"apiKey", key}, {"payload", payload()}};
  args["payload"]["prompt"] = prompt;

  std::vector<std::string> err_lines;
  // The order of the redirections matters: standard error is first pointed at the pipe, then
  // standard output is dropped. The other way round, both would go to /dev/null and the checks
  // below would have nothing to look at.
  const ProcessRun run = run_shell(invoke("stream_ai_completion", args) + " 2>&1 >/dev/null",
                                   [&](const std::string& line) { err_lines.push_back(line); });
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{"API Error: HTTP 400 Bad Request (body of " +
                                      std::to_string(echoed.size() + 1 + key.size()) + " bytes, not logged)"}));
  // Searches every line of standard error, including those is_ai_output() drops from `run.lines`.
  for (const std::string& line : err_lines) {
    EXPECT_EQ(line.find("confidential"), std::string::npos) << line;
    EXPECT_EQ(line.find(key), std::string::npos) << line;
  }
}

TEST(VellumbirdInvoke, ReportsFailuresAsTheFrontEndWouldSeeThem) {
  ScriptedAiServer server(Scenario{{
      {"/v1/models", {Reply::body(404, "no")}},
      {"/v1/chat/completions", {Reply::body(401, "bad key", "text/plain")}},
  }});
  const ProcessRun models = run_shell(invoke("get_ai_models", json{{"endpoint", server.url()}}));
  EXPECT_EQ(models.exit_code, 1);
  // Only the status is reported for a model list; the body "no" does not appear. A completion,
  // below, does pass the body "bad key" on in its event, while its log line gives just the size, 7
  // bytes.
  EXPECT_EQ(models.lines, (std::vector<std::string>{R"({"failure":"获取模型失败: HTTP 404 Not Found"})"}));

  const ProcessRun missing = run_shell(invoke("get_ai_models", json::object()));
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(
      missing.lines,
      (std::vector<std::string>{
          R"({"failure":"invalid args `endpoint` for command `get_ai_models`: command get_ai_models missing required key endpoint"})"}));

  // The failure of a completion is an event; standard error gets it too.
  const ProcessRun refused =
      run_shell(invoke("stream_ai_completion", json{{"endpoint", server.url()}, {"payload", payload()}}) + " 2>&1");
  EXPECT_EQ(refused.exit_code, 0);
  std::vector<std::string> sorted = refused.lines;
  // The log line, the start answer and the event have no fixed order between them. Sorted by
  // bytes, "A" comes before "{", and "answer" before "event".
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted,
            (std::vector<std::string>{"API Error: HTTP 401 Unauthorized (body of 7 bytes, not logged)",
                                      R"({"answer":null})", R"({"event":"ai_error","payload":"API Error: bad key"})"}));
  EXPECT_EQ(server.requests().size(), 2u);  // the call with a missing argument sent nothing
}

TEST(VellumbirdInvoke, HostileJsonGetsAFailureTextNeverACrash) {
  // The brackets balance, so this is well-formed JSON and only its depth can be the reason to
  // refuse it.
  const std::string deep = std::string(300'000, '[') + std::string(300'000, ']');
  const std::string too_deep = "JSON nested deeper than 256 levels";

  // 1e400 is valid JSON syntax but beyond the range of a double (about 1.8e308), so the parser
  // throws instead of returning a value. Only the start of the message is compared, since the rest
  // is the library's own wording.
  const ProcessRun huge_number =
      run_shell(std::string(VELLUMBIRD_BINARY) + R"( invoke detect_lang_command '{"text":1e400}')");
  EXPECT_EQ(huge_number.exit_code, 1);
  ASSERT_EQ(huge_number.lines.size(), 1u);
  EXPECT_TRUE(
      huge_number.lines[0].starts_with(R"({"failure":"arguments are not JSON: [json.exception.out_of_range.406])"))
      << huge_number.lines[0];

  // Too long for a command line: the input goes through a file.
  const std::string input = ::testing::TempDir() + "/vellumbird-invoke-deep-" + std::to_string(::getpid());
  {
    std::FILE* file = std::fopen(input.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // The good line after the deep one shows that a refused line does not stop those that follow.
    // The exit code is still 1, because one of the two calls failed.
    std::fputs((R"({"cmd":"detect_lang_command","args":{"text":)" + deep + "}}\n").c_str(), file);
    std::fputs(R"({"cmd":"detect_lang_command","args":{"text":"Bonjour tout le monde"}})"
               "\n",
               file);
    std::fclose(file);
  }
  const ProcessRun deep_argument = run_shell(std::string(VELLUMBIRD_BINARY) + " invoke - < " + quoted(input));
  std::remove(input.c_str());
  EXPECT_EQ(deep_argument.exit_code, 1);
  // Outcomes come in the order the calls end.
  std::vector<std::string> deep_lines = deep_argument.lines;
  std::sort(deep_lines.begin(), deep_lines.end());
  EXPECT_EQ(deep_lines, (std::vector<std::string>{R"({"answer":"fr"})",
                                                  R"({"failure":"input line is not JSON: )" + too_deep + R"("})"}));

  // A stream line nested 100,000 levels deep ends the completion with a failure.
  ScriptedAiServer server(Scenario{{
      {"/v1/chat/completions",
       {Reply::body(200, "data: {\"error\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}\n\n",
                    "text/event-stream")}},
  }});
  // The status is 200, so the failure can come only from reading the stream. It arrives as an
  // ai_error event after the start was answered, which is why the exit code is 0 here and 1 for
  // the refused input line above.
  const ProcessRun stream =
      run_shell(invoke("stream_ai_completion", json{{"endpoint", server.url()}, {"payload", payload()}}));
  EXPECT_EQ(stream.exit_code, 0);
  EXPECT_EQ(without_start_answer(stream.lines),
            (std::vector<std::string>{R"({"event":"ai_error","payload":"API Error: the service sent )" + too_deep +
                                      R"("})"}));
}

}  // namespace
}  // namespace vellumbird::ai
