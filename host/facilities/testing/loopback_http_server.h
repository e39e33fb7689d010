// A small HTTP/1.1 server on 127.0.0.1 for tests: one connection at a time,
// each answered by a script and then closed. It records every request line
// it received. Thread-safe; the destructor stops the server.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/common/unique_fd.h"

namespace vellumbird::testing {

struct ScriptedReply {
  // serve() adds the line break, `Connection: close` and the blank line, so this must not end in a
  // line break. "HTTP/1.1 200 OK" is enough; a Content-Length is sent only if the script writes
  // one.
  std::string head;                  // status line and headers, without the blank line
  std::string body;
  std::chrono::milliseconds delay{};  // before the body is sent
};

class LoopbackHttpServer {
 public:
  // `script` gets the request line ("GET /x HTTP/1.1") and answers.
  explicit LoopbackHttpServer(std::function<ScriptedReply(const std::string& request_line)> script)
      : script_(std::move(script)), listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so servers in parallel tests do not collide;
    // getsockname() then reads back which one it was.
    address.sin_port = 0;
    ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_.get(), 8);
    socklen_t size = sizeof address;
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // Started last, when the listener and port_ are set; port_ does not change afterwards, so
    // port() reads it without the lock.
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackHttpServer() {
    // Must come before the join, since serve() loops until it sees the flag.
    stop_ = true;
    thread_.join();
  }

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd ready{listener_.get(), POLLIN, 0};
      // The 50 ms timeout lets the loop notice stop_ while no client connects.
      if (::poll(&ready, 1, 50) <= 0) continue;
      UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!client) continue;
      std::string request;
      char buffer[4096];
      // A request may arrive in several pieces, so reading goes on to the blank line that ends the
      // headers, or until the client closes.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(client.get(), buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      const std::string line = request.substr(0, request.find("\r\n"));
      {
        // Recorded before the reply is sent, so a client that has its answer finds its request in
        // requests(). The lock is released before the script runs, which may therefore call
        // requests() itself.
        std::lock_guard lock(mutex_);
        requests_.push_back(line);
      }
      // The script runs on the server's thread, so state it shares with the test needs its own
      // synchronisation.
      const ScriptedReply reply = script_(line);
      const std::string head = reply.head + "\r\nConnection: close\r\n\r\n";
      ::send(client.get(), head.data(), head.size(), MSG_NOSIGNAL);
      // The head is already out, so the client sees headers and then a stalled body; stop_ cuts
      // the delay short.
      const auto until = std::chrono::steady_clock::now() + reply.delay;
      while (!stop_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::string_view body = reply.body;
      while (!body.empty() && !stop_) {
        // send() may take only part of the body, and the rest goes in the next round. With
        // MSG_NOSIGNAL a client that hung up gives an error here instead of a SIGPIPE that would
        // end the test program.
        const ssize_t n = ::send(client.get(), body.data(), body.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        body.remove_prefix(static_cast<std::size_t>(n));
      }
    }
  }

  std::function<ScriptedReply(const std::string&)> script_;
  UniqueFd listener_;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  // Guards requests_, which the server's thread fills while the test reads it.
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace vellumbird::testing
