/*
 * Plays scripted HTTP replies on a loopback port and records what clients sent and when they left.
 * One thread accepts connections and starts a thread for each, which loops over reading a request,
 * recording it, picking the path's next reply and sending it with the scripted delays, framing and
 * ending. Scenario, turn counters, recorded requests and the connection count are shared between
 * threads under one mutex, and a condition variable wakes callers waiting for a request or a
 * client's leaving. A pipe written once at shutdown interrupts every blocking poll, so the
 * destructor can join all threads. Paths under /__scripted/ steer the server itself and are not
 * recorded.
 */
#include "tests/server/scripted_ai_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <regex>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "tests/server/scenario_json.h"

namespace vellumbird::test_server {
namespace {

using nlohmann::json;

// Checked before each further read while the head is still incomplete. Passing this limit or
// kMaxBody ends the connection without an answer.
constexpr std::size_t kMaxHead = 1024 * 1024;
constexpr std::size_t kMaxBody = 256 * 1024 * 1024;

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view standard_reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 413:
      return "Content Too Large";
    case 422:
      return "Unprocessable Content";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    // Any other status still gets a word, so the status line has its usual three parts.
    default:
      return "Status";
  }
}

// Names compare without regard to case, and the first of several equal names wins.
std::optional<std::string> find_header(const Headers& headers, std::string_view name) {
  const std::string wanted = lower(name);
  for (const auto& [n, v] : headers)
    if (lower(n) == wanted) return v;
  return std::nullopt;
}

// Puts the last match of `pattern` in `body` where the writes say "{{echo}}".
void echo_request(Reply& reply, const std::string& pattern, const std::string& body) {
  // Stays empty when nothing matches, and then the mark is simply removed from the writes.
  std::string last;
  const std::regex expression(pattern);
  for (auto it = std::sregex_iterator(body.begin(), body.end(), expression); it != std::sregex_iterator(); ++it)
    last = it->str();
  constexpr std::string_view kMark = "{{echo}}";
  // The search goes on after the inserted text, so an echo that itself contains the mark is not
  // replaced again without end. Each write is searched alone: a mark cut in two by re-cutting is
  // not found.
  for (Write& w : reply.writes)
    for (std::size_t at = w.bytes.find(kMark); at != std::string::npos; at = w.bytes.find(kMark, at + last.size()))
      w.bytes.replace(at, kMark.size(), last);
}

// How a wait or a send ended. For a pause, timeout is the normal outcome: the delay ran out with
// the client still there. A failed socket call counts as closed.
enum class Wait { ready, timeout, closed, stopping };

// One accepted connection: its socket (non-blocking), the shutdown pipe every
// wait also watches, and the bytes received but not yet consumed.
class Peer {
 public:
  // Both descriptors are borrowed: serve closes the socket and the server closes the pipe.
  Peer(int fd, int wake) : fd_(fd), wake_(wake) {}

  // Waits for bytes from the client until `deadline` (none: for ever).
  Wait wait(std::optional<Clock::time_point> deadline) {
    for (;;) {
      int timeout = -1;
      if (deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(*deadline - Clock::now()).count();
        if (left <= 0) return Wait::timeout;
        // Rounds up to whole milliseconds: 1500 microseconds left become 2. Rounding down would
        // turn the last fraction into 0 and make poll spin until the deadline.
        timeout = static_cast<int>((left + 999) / 1000);
      }
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
      const int n = ::poll(fds, 2, timeout);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Wait::closed;
      // Looked at before the client's socket, so a stopping server wins over a client that keeps
      // sending.
      if (fds[1].revents) return Wait::stopping;
      if (n == 0) continue;  // loop re-checks the deadline
      char buffer[16384];
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got > 0) {
        in.append(buffer, static_cast<std::size_t>(got));
        return Wait::ready;
      }
      // The socket is non-blocking, so a wake-up without data is just waited on again. A result of
      // 0 means the client ended its side and counts as closed.
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      return Wait::closed;
    }
  }

  // Waits out `delay` while watching for the client leaving.
  Wait pause(Millis delay) {
    // No delay counts as one that has already run out, so callers go on at once.
    if (delay.count() <= 0) return Wait::timeout;
    // Fixed once, so bytes that arrive during the pause are buffered for the next request without
    // making it longer.
    const auto deadline = Clock::now() + delay;
    for (;;) {
      const Wait w = wait(deadline);
      if (w != Wait::ready) return w;
    }
  }

  // Waits until the client leaves (or the server stops).
  Wait hold() {
    for (;;) {
      const Wait w = wait(std::nullopt);
      if (w != Wait::ready) return w;
    }
  }

  // Returns ready once every byte is handed to the kernel. There is no deadline: a client that
  // does not read holds this up until it leaves or the server stops.
  Wait send_all(std::string_view bytes) {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL makes a send to a departed client fail with an error; otherwise SIGPIPE would
      // by default kill the process.
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(sent));
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && errno == EAGAIN) {
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return Wait::closed;
        if (fds[1].revents) return Wait::stopping;
        if (fds[0].revents & (POLLERR | POLLHUP)) return Wait::closed;
        continue;
      }
      return Wait::closed;
    }
    return Wait::ready;
  }

  // Filled by wait and consumed by read_request. Whatever arrives past the end of one request
  // stays here for the next.
  std::string in;

 private:
  int fd_;
  int wake_;
};

// Reads one request; none when the client left (or the server stops) first.
std::optional<RecordedRequest> read_request(Peer& peer, Wait& why) {
  std::size_t head_end;
  // Searches before waiting, because an earlier read may already have brought this request. The
  // whole buffer is searched again each time, as the blank line can be split between two reads.
  while ((head_end = peer.in.find("\r\n\r\n")) == std::string::npos) {
    if (peer.in.size() > kMaxHead) {
      why = Wait::closed;
      return std::nullopt;
    }
    why = peer.wait(std::nullopt);
    if (why != Wait::ready) return std::nullopt;
  }
  RecordedRequest request;
  request.received = Clock::now();
  const std::string head = peer.in.substr(0, head_end);
  std::size_t line_end = head.find("\r\n");
  const std::string request_line = head.substr(0, line_end);
  const std::size_t sp1 = request_line.find(' ');
  const std::size_t sp2 = request_line.rfind(' ');
  request.method = request_line.substr(0, sp1);
  // With one space there is no version and the rest is the target. For "GET /v1/models?x=1
  // HTTP/1.1" the spaces are at 3 and 18, so 14 characters from 4 are the target, and the path is
  // "/v1/models".
  request.target = sp1 == sp2 ? request_line.substr(sp1 + 1) : request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  request.path = request.target.substr(0, request.target.find('?'));
  if (sp1 != sp2) request.version = request_line.substr(sp2 + 1);
  while (line_end != std::string::npos && line_end < head.size()) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    // The head was cut before its blank line, so the last header has no line end after it; npos
    // then takes the rest and ends the loop.
    const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    request.headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
  }
  peer.in.erase(0, head_end + 4);

  // Only Content-Length gives a body its size; without the header, or with text that is no number,
  // the length is 0.
  std::size_t length = 0;
  if (auto value = find_header(request.headers, "content-length")) length = std::strtoull(value->c_str(), nullptr, 10);
  if (length > kMaxBody) {
    why = Wait::closed;
    return std::nullopt;
  }
  // A client that sent this header may hold its body back until it sees the interim answer, and
  // the loop below would wait for it.
  if (auto expect = find_header(request.headers, "expect"); expect && lower(*expect) == "100-continue" && length > 0) {
    why = peer.send_all("HTTP/1.1 100 Continue\r\n\r\n");
    if (why != Wait::ready) return std::nullopt;
  }
  while (peer.in.size() < length) {
    why = peer.wait(std::nullopt);
    if (why != Wait::ready) return std::nullopt;
  }
  // Takes exactly the announced length, leaving bytes of a following request in the buffer.
  request.body = peer.in.substr(0, length);
  peer.in.erase(0, length);
  why = Wait::ready;
  return request;
}

// The size is in hexadecimal: 26 bytes start with "1a". Empty input would give "0" and a blank
// line, which is the mark that ends a chunked body.
std::string chunk(std::string_view bytes) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
  return std::string(size) + std::string(bytes) + "\r\n";
}

// Connections stay open unless the client asks otherwise; the HTTP version plays no part.
bool wants_close(const RecordedRequest& request) {
  auto connection = find_header(request.headers, "connection");
  return connection && lower(*connection).find("close") != std::string::npos;
}

std::string simple_response(int status, std::string_view content_type, std::string_view body) {
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(standard_reason(status)) +
         "\r\nContent-Type: " + std::string(content_type) + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + std::string(body);
}

}  // namespace

// ---- Reply builders ----------------------------------------------------------

std::string sse_content_line(std::string_view content) {
  const json chunk_json{
      {"id", "chatcmpl-scripted"},
      {"object", "chat.completion.chunk"},
      {"choices",
       json::array({json{{"index", 0}, {"delta", json{{"content", content}}}, {"finish_reason", nullptr}}})}};
  // The dump escapes line feeds inside the content, so the event stays on one data line.
  // parse_reply relies on the text ending in exactly two line feeds.
  return "data: " + chunk_json.dump() + "\n\n";
}

Reply Reply::sse(const std::vector<std::string>& pieces, bool done) {
  Reply reply;
  reply.headers = {{"Content-Type", "text/event-stream"}};
  for (const std::string& piece : pieces) reply.writes.push_back(Write{sse_content_line(piece)});
  if (done) reply.writes.push_back(Write{"data: [DONE]\n\n"});
  return reply;
}

// Sent with a Content-Length, so the client knows where the body ends while the connection stays
// open.
Reply Reply::body(int status, std::string bytes, std::string content_type) {
  Reply reply;
  reply.status = status;
  reply.headers = {{"Content-Type", std::move(content_type)}};
  reply.writes.push_back(Write{std::move(bytes)});
  reply.framing = Framing::content_length;
  return reply;
}

Reply Reply::hang() {
  Reply reply;
  reply.hang_before_head = true;
  return reply;
}

// Joins all writes and cuts them evenly: "Hello" by 2 gives "He", "ll", "o". Only the first
// write's delay survives; other delays and raw flags are lost. A size of 0 is taken as 1, or the
// loop would not advance.
Reply& Reply::split_every(std::size_t size) {
  std::string all;
  for (const Write& w : writes) all += w.bytes;
  const Millis first = writes.empty() ? Millis(0) : writes.front().delay;
  writes.clear();
  for (std::size_t i = 0; i < all.size(); i += std::max<std::size_t>(size, 1))
    writes.push_back(Write{all.substr(i, std::max<std::size_t>(size, 1))});
  if (!writes.empty()) writes.front().delay = first;
  return *this;
}

// Offsets count from the start of the joined body and may come in any order; zeros, repeats and
// those past the end add no empty write. "abcdef" cut at 4, 2, 2, 9 gives "ab", "cd", "ef". Delays
// and raw flags are lost.
Reply& Reply::cut_at(std::vector<std::size_t> offsets) {
  std::string all;
  for (const Write& w : writes) all += w.bytes;
  std::sort(offsets.begin(), offsets.end());
  writes.clear();
  std::size_t start = 0;
  for (std::size_t cut : offsets) {
    cut = std::min(cut, all.size());
    if (cut <= start) continue;
    writes.push_back(Write{all.substr(start, cut - start)});
    start = cut;
  }
  if (start < all.size()) writes.push_back(Write{all.substr(start)});
  return *this;
}

// Overwrites the delay of each write after the first, so it has to be called once the writes are
// final.
Reply& Reply::interval(Millis delay) {
  for (std::size_t i = 1; i < writes.size(); ++i) writes[i].delay = delay;
  return *this;
}

Reply& Reply::end_with(Ending how) {
  ending = how;
  return *this;
}

Reply& Reply::framed(Framing how) {
  framing = how;
  return *this;
}

Reply& Reply::header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const { return find_header(headers, name); }

// ---- The server ----------------------------------------------------------------

ScriptedAiServer::ScriptedAiServer(Scenario scenario, std::uint16_t port, std::string host)
    : host_(std::move(host)), scenario_(std::move(scenario)) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("scripted server: pipe failed");
  wake_read_ = pipe_fds[0];
  wake_write_ = pipe_fds[1];
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, host_.c_str(), &address.sin_addr) != 1 || (ntohl(address.sin_addr.s_addr) >> 24) != 127) {
    ::close(wake_read_);
    ::close(wake_write_);
    throw std::invalid_argument("scripted server: not an IPv4 loopback address: " + host_);
  }
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 128) != 0) {
    // Saved before the close calls, which may change errno. The destructor does not run when a
    // constructor throws, so the descriptors are closed here.
    const std::string why = std::strerror(errno);
    if (listen_fd_ >= 0) ::close(listen_fd_);
    ::close(wake_read_);
    ::close(wake_write_);
    throw std::runtime_error("scripted server: cannot listen: " + why);
  }
  // With port 0 the kernel picks a free port; asking the socket gives the number that url needs.
  socklen_t size = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  // Started last, because the loop uses the descriptors set above.
  acceptor_ = std::thread([this] { accept_loop(); });
}

ScriptedAiServer::~ScriptedAiServer() {
  {
    // The flag is set under the mutex that accept_loop holds while adding a connection, so a new
    // one is either refused there or is in the list joined below.
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  const char byte = 1;
  (void)!::write(wake_write_, &byte, 1);  // never read: every poll on it wakes from now on
  // Joined first: only the acceptor adds to connections_, so the list can then be walked without
  // the lock. The descriptors are closed after all threads that poll them have ended.
  acceptor_.join();
  for (std::thread& t : connections_) t.join();
  ::close(listen_fd_);
  ::close(wake_read_);
  ::close(wake_write_);
}

std::string ScriptedAiServer::url() const { return "http://" + host_ + ":" + std::to_string(port_); }

// Each path starts again at its first reply. Recorded requests stay, and a reply being sent goes
// on, since its connection has a copy.
void ScriptedAiServer::set_scenario(Scenario scenario) {
  std::lock_guard guard(mutex_);
  scenario_ = std::move(scenario);
  turns_.clear();
}

std::vector<RecordedRequest> ScriptedAiServer::requests() const {
  std::lock_guard guard(mutex_);
  return requests_;
}

// Forgets requests and turns but keeps the scenario, so its replies play from the start.
void ScriptedAiServer::reset() {
  std::lock_guard guard(mutex_);
  requests_.clear();
  turns_.clear();
}

// Counts requests since the last reset and returns at once if there are enough; false means the
// time ran out.
bool ScriptedAiServer::wait_for_requests(std::size_t count, Millis timeout) const {
  std::unique_lock guard(mutex_);
  return changed_.wait_for(guard, timeout, [&] { return requests_.size() >= count; });
}

// The index may belong to a request that has not arrived yet; the wait covers its arrival too.
bool ScriptedAiServer::wait_for_client_close(std::size_t index, Millis timeout) const {
  std::unique_lock guard(mutex_);
  return changed_.wait_for(guard, timeout,
                           [&] { return index < requests_.size() && requests_[index].client_closed.has_value(); });
}

std::size_t ScriptedAiServer::open_connections() const {
  std::lock_guard guard(mutex_);
  return open_;
}

void ScriptedAiServer::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    // Peer depends on the non-blocking mode: its sends and reads must return EAGAIN rather than
    // block where the shutdown pipe is not watched.
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    // Without this, small writes could be held back and merged, which would blur the scripted
    // pieces and delays.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::lock_guard guard(mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    // Counted before the thread starts; serve takes it off again at its end. The finished thread
    // itself stays in the list until the destructor joins it.
    ++open_;
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

std::optional<Reply> ScriptedAiServer::next_reply(const std::string& path) {
  std::lock_guard guard(mutex_);
  const auto route = scenario_.routes.find(path);
  if (route == scenario_.routes.end() || route->second.empty()) return std::nullopt;
  std::size_t& turn = turns_[path];
  // The last reply repeats once the list is used up: with two replies the turns 0, 1, 2 give the
  // first, the second and the second again.
  const Reply& reply = route->second[std::min(turn, route->second.size() - 1)];
  ++turn;
  // Returned as a copy, since the scenario may be replaced after the lock is released and
  // echo_request edits the reply.
  return reply;
}

std::size_t ScriptedAiServer::record(RecordedRequest request) {
  std::lock_guard guard(mutex_);
  requests_.push_back(std::move(request));
  changed_.notify_all();
  return requests_.size() - 1;
}

void ScriptedAiServer::mark_write(std::size_t index) {
  // Taken before the lock, so waiting for the mutex does not shift the recorded time.
  const auto now = Clock::now();
  std::lock_guard guard(mutex_);
  if (index < requests_.size()) requests_[index].write_times.push_back(now);
}

void ScriptedAiServer::mark_client_closed(std::optional<std::size_t> index) {
  const auto now = Clock::now();
  std::lock_guard guard(mutex_);
  // Keeps the first time noted for a request. The index is empty if the connection carried no
  // scripted request.
  if (index && *index < requests_.size() && !requests_[*index].client_closed) requests_[*index].client_closed = now;
  changed_.notify_all();
}

// Returns false for paths that are not its own, which are then served from the scenario. It holds
// no lock, because the methods it calls take the mutex themselves.
bool ScriptedAiServer::control(const RecordedRequest& request, std::string& response) {
  if (!request.path.starts_with("/__scripted/")) return false;
  if (request.path == "/__scripted/requests" && request.method == "GET") {
    json list = json::array();
    for (const RecordedRequest& r : requests()) list.push_back(recorded_request_json(r));
    // Recorded bodies can be malformed UTF-8; the default handler would throw on them, this one
    // substitutes characters.
    response = simple_response(200, "application/json", list.dump(-1, ' ', false, json::error_handler_t::replace));
  } else if (request.path == "/__scripted/scenario" && (request.method == "PUT" || request.method == "POST")) {
    const json doc = json::parse(request.body, nullptr, false);
    // On any error the scenario in force stays as it is and the client gets the reason with status
    // 400.
    auto scenario = doc.is_discarded() ? std::unexpected<std::string>("scenario is not JSON") : parse_scenario(doc);
    if (scenario) {
      set_scenario(std::move(*scenario));
      response = simple_response(200, "application/json", "{\"ok\":true}");
    } else {
      response = simple_response(400, "application/json", json{{"error", scenario.error()}}.dump());
    }
  } else if (request.path == "/__scripted/reset" && request.method == "POST") {
    reset();
    response = simple_response(200, "application/json", "{\"ok\":true}");
  } else {
    response = simple_response(404, "application/json", "{\"error\":\"unknown control endpoint\"}");
  }
  return true;
}

void ScriptedAiServer::serve(int fd) {
  Peer peer(fd, wake_read_);
  std::optional<std::size_t> last;  // the request this connection carried last
  bool open = true;
  while (open) {
    Wait why = Wait::ready;
    std::optional<RecordedRequest> request = read_request(peer, why);
    if (!request) {
      // The client left between requests, so the time goes to the last one recorded here. A server
      // stop is not noted as a client's leaving.
      if (why == Wait::closed) mark_client_closed(last);
      break;
    }
    const bool keep_alive = !wants_close(*request);
    std::string control_response;
    if (control(*request, control_response)) {
      open = peer.send_all(control_response) == Wait::ready && keep_alive;
      continue;
    }
    // Recorded before any part of the reply goes out, so a test can see the request while its
    // reply is still delayed or hanging.
    const std::size_t index = record(*request);
    last = index;
    std::optional<Reply> found = next_reply(request->path);
    Reply reply =
        found ? std::move(*found) : Reply::body(404, R"({"error":{"message":"no scripted reply for this path"}})");
    if (reply.echo) echo_request(reply, *reply.echo, request->body);

    // Every wait below ends early when the client leaves or the server stops.
    const auto settle = [&](Wait w) {
      // Notes a departed client and tells whether to go on; timeout counts as success because that
      // is how a pause ends normally.
      if (w == Wait::closed) mark_client_closed(index);
      return w == Wait::ready || w == Wait::timeout;
    };
    if (reply.hang_before_head) {
      settle(peer.hold());
      break;
    }
    // The head delay is waited out even when the connection is then dropped without a head.
    if (!settle(peer.pause(reply.head_delay)) || reply.drop_before_head) break;

    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                       (reply.reason.empty() ? std::string(standard_reason(reply.status)) : reply.reason) + "\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    // A framing header in the script suppresses the automatic one but does not change how the
    // writes are sent, so a reply can announce a length other than what it delivers.
    const bool framing_given =
        find_header(reply.headers, "content-length") || find_header(reply.headers, "transfer-encoding");
    std::size_t total = 0;
    // Summed after the echo was put in, so the length includes the inserted text.
    for (const Write& w : reply.writes) total += w.bytes.size();
    if (!framing_given) {
      if (reply.framing == Framing::chunked) head += "Transfer-Encoding: chunked\r\n";
      if (reply.framing == Framing::content_length) head += "Content-Length: " + std::to_string(total) + "\r\n";
    }
    const bool closes = reply.framing == Framing::until_close || !keep_alive;
    if (closes) head += "Connection: close\r\n";
    head += "\r\n";
    if (!settle(peer.send_all(head))) break;

    bool going = true;
    for (const Write& w : reply.writes) {
      if (!(going = settle(peer.pause(w.delay)))) break;
      if (reply.framing == Framing::chunked && !w.raw && w.bytes.empty()) continue;  // would end the body
      // Raw writes skip the chunk wrapping, so a script can supply its own chunk bytes.
      const std::string bytes = reply.framing == Framing::chunked && !w.raw ? chunk(w.bytes) : w.bytes;
      if (!(going = settle(peer.send_all(bytes)))) break;
      mark_write(index);
    }
    if (!going) break;

    switch (reply.ending) {
      case Ending::complete:
        // The zero-size chunk ends the body. If the connection stays open, the loop then reads the
        // next request from it.
        if (reply.framing == Framing::chunked && !settle(peer.send_all("0\r\n\r\n"))) open = false;
        if (closes) {
          ::shutdown(fd, SHUT_WR);
          open = false;
        }
        break;
      case Ending::hang:
        // The last chunk is withheld, and the connection is held until the client leaves or the
        // server stops.
        settle(peer.hold());
        open = false;
        break;
      case Ending::drop:
        open = false;
        break;
      case Ending::reset: {
        // Lingering switched on with zero seconds makes the close below send a reset instead of an
        // orderly end.
        const linger abortive{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        open = false;
        break;
      }
    }
  }
  ::close(fd);
  // Done after the close, so open_connections counts a connection until its descriptor is gone.
  std::lock_guard guard(mutex_);
  --open_;
  changed_.notify_all();
}

}  // namespace vellumbird::test_server
