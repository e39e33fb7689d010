// A scripted OpenAI-compatible HTTP server on the loopback interface, for
// the host tests, the end-to-end tests and the benchmarks.
//
// It serves `/v1/chat/completions`, `/v1/models` (or any path) from a
// scenario: for each path a list of replies given out in turn (the last one
// repeats). A reply fixes the status line, the headers, how the body is
// framed (chunked, Content-Length, or until the connection closes), the TCP
// writes that carry the body (so a test decides where the bytes are cut:
// inside a UTF-8 character, between CR and LF...), a delay before each
// write, and how the reply ends: complete, hanging with the connection open,
// dropped (closed without finishing the framing) or reset. A reply can also
// hang before sending any head, or close the connection instead of one.
//
// Every request is recorded (method, target, headers, body), with the times
// at which each body write was sent and at which the client closed the
// connection, so tests assert on what was really sent and on when a client
// let go.
//
// Control endpoints, for a server run as its own process
// (scripted_ai_server_main.cc); they are not recorded:
//   GET  /__scripted/requests   the recorded requests as JSON (scenario_json.h)
//   PUT  /__scripted/scenario   replaces the scenario with the JSON body
//   POST /__scripted/reset      forgets the recorded requests, restarts the turns
//
// Thread-safe. One thread accepts; each connection has a thread of its own.
// The destructor closes every connection and joins every thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vellumbird::test_server {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;
using Headers = std::vector<std::pair<std::string, std::string>>;

// One TCP write of the body, sent after `delay`. In chunked framing each
// write is one chunk, unless `raw`, which sends the bytes as they are (to
// write broken framing on purpose).
struct Write {
  std::string bytes{};
  Millis delay{0};
  bool raw = false;
};

enum class Framing { chunked, content_length, until_close };
enum class Ending { complete, hang, drop, reset };

struct Reply {
  int status = 200;
  std::string reason{};  // empty: the standard phrase
  Headers headers{};     // a Content-Length or Transfer-Encoding given here replaces the framing's
  std::vector<Write> writes{};
  Framing framing = Framing::chunked;
  Ending ending = Ending::complete;
  bool hang_before_head = false;  // never answers; the connection stays open
  bool drop_before_head = false;  // closes the connection without answering
  Millis head_delay{0};           // before the head (or the drop)
  // When set, "{{echo}}" in any write is replaced by the last match of this
  // regular expression in the request body (as sent: JSON-escaped), or by
  // nothing; so each answer names the request it answers.
  std::optional<std::string> echo{};

  // A streamed answer: one "data: " line per piece (see sse_content_line),
  // then "data: [DONE]" when `done`; one write per line.
  static Reply sse(const std::vector<std::string>& pieces, bool done = true);
  // A status with a body in one write.
  static Reply body(int status, std::string bytes, std::string content_type = "application/json");
  // Never answers: the connection stays open until the client leaves.
  static Reply hang();

  // The whole body re-cut into writes of `size` bytes (the last shorter).
  Reply& split_every(std::size_t size);
  // The whole body re-cut at these byte offsets.
  Reply& cut_at(std::vector<std::size_t> offsets);
  // A delay before every write but the first.
  Reply& interval(Millis delay);
  Reply& end_with(Ending how);
  Reply& framed(Framing how);
  Reply& header(std::string name, std::string value);
};

// "data: " + a chat-completion chunk whose first choice carries `content` + "\n\n".
std::string sse_content_line(std::string_view content);

struct Scenario {
  std::map<std::string, std::vector<Reply>> routes{};  // by path (without the query)
};

struct RecordedRequest {
  std::string method{};
  std::string target{};  // as sent, with any query
  std::string path{};
  std::string version{};  // "HTTP/1.1"
  Headers headers{};
  std::string body{};
  Clock::time_point received{};
  std::vector<Clock::time_point> write_times{};      // when each body write went out
  std::optional<Clock::time_point> client_closed{};  // when the client closed the connection

  // The first header of that name (case-insensitive).
  std::optional<std::string> header(std::string_view name) const;
};

class ScriptedAiServer {
 public:
  // Listens on `host`:`port` (0: any free port). `host` is an IPv4 loopback
  // address: a second server on 127.0.0.2 is another host for the client,
  // where a redirect may point. Throws when it cannot listen.
  explicit ScriptedAiServer(Scenario scenario = {}, std::uint16_t port = 0, std::string host = "127.0.0.1");
  ScriptedAiServer(const ScriptedAiServer&) = delete;
  ScriptedAiServer& operator=(const ScriptedAiServer&) = delete;
  ~ScriptedAiServer();

  std::uint16_t port() const { return port_; }
  std::string url() const;  // "http://HOST:PORT"

  void set_scenario(Scenario scenario);
  std::vector<RecordedRequest> requests() const;
  // Forgets the recorded requests and starts every path's replies again.
  void reset();

  // Waits until `count` requests have been recorded.
  bool wait_for_requests(std::size_t count, Millis timeout) const;
  // Waits until the client closed the connection that carried request `index`.
  bool wait_for_client_close(std::size_t index, Millis timeout) const;
  // Connections open right now.
  std::size_t open_connections() const;

 private:
  struct Connection;
  void accept_loop();
  void serve(int fd);
  std::optional<Reply> next_reply(const std::string& path);
  std::size_t record(RecordedRequest request);
  void mark_write(std::size_t index);
  void mark_client_closed(std::optional<std::size_t> index);
  bool control(const RecordedRequest& request, std::string& response);

  std::string host_;
  int listen_fd_ = -1;
  int wake_read_ = -1, wake_write_ = -1;  // written once on shutdown: wakes every wait
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Scenario scenario_;
  std::map<std::string, std::size_t> turns_;
  std::vector<RecordedRequest> requests_;
  std::size_t open_ = 0;
  bool stopping_ = false;

  std::list<std::thread> connections_;  // guarded by mutex_
  std::thread acceptor_;
};

}  // namespace vellumbird::test_server
