// Helpers shared by the AI client's loopback tests: an event recorder, a
// port nobody listens on, and a host-like wiring of the three commands.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/ai/ai_commands.h"
#include "host/commands/command_service.h"
#include "tests/server/scripted_ai_server.h"

namespace vellumbird::ai::testing_support {

using nlohmann::json;
using namespace std::chrono_literals;

struct Event {
  std::string name;
  json payload;
  bool operator==(const Event&) const = default;
};

inline void PrintTo(const Event& e, std::ostream* os) { *os << e.name << "(" << e.payload.dump() << ")"; }

// Records the events of the calls it is handed to, in order. Its emitters
// share its record, so a task that outlives the log stays harmless.
// Thread-safe.
class EventLog {
 public:
  EventEmitter emitter() {
    return [record = record_](std::string_view name, json payload) {
      std::lock_guard guard(record->mutex);
      record->events.push_back(Event{std::string(name), std::move(payload)});
      record->changed.notify_all();
    };
  }

  std::vector<Event> events() const {
    std::lock_guard guard(record_->mutex);
    return record_->events;
  }

  // Waits for an `ai_done` or `ai_error`; the events so far either way.
  std::vector<Event> wait_for_end(std::chrono::milliseconds timeout = 10s) const {
    std::unique_lock guard(record_->mutex);
    record_->changed.wait_for(guard, timeout, [&] {
      for (const Event& e : record_->events)
        if (e.name == "ai_done" || e.name == "ai_error") return true;
      return false;
    });
    return record_->events;
  }

  bool wait_for_count(std::size_t count, std::chrono::milliseconds timeout = 10s) const {
    std::unique_lock guard(record_->mutex);
    return record_->changed.wait_for(guard, timeout, [&] { return record_->events.size() >= count; });
  }

 private:
  struct Record {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
  };
  std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

// Lines written to standard output or error, captured. Thread-safe.
class Lines {
 public:
  LineSink sink() {
    return [this](std::string_view line) {
      std::lock_guard guard(mutex_);
      lines_.emplace_back(line);
    };
  }
  std::vector<std::string> get() const {
    std::lock_guard guard(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The events of a pooled request, by its id: each payload's "data".
inline std::map<std::string, std::vector<Event>> by_request(const std::vector<Event>& events) {
  std::map<std::string, std::vector<Event>> out;
  for (const Event& e : events) out[e.payload.at("id").get<std::string>()].push_back({e.name, e.payload.at("data")});
  return out;
}

// A loopback port with nothing listening on it.
inline std::uint16_t unused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

inline json completion_args(const std::string& endpoint, const std::string& prompt = "Translate: hello",
                            json extra_payload = json::object()) {
  json payload{{"model", "scripted-model"}, {"prompt", prompt}, {"stream", true}};
  payload.update(extra_payload);
  return json{{"endpoint", endpoint}, {"payload", payload}};
}

// The AI commands wired as the host wires them, with their log lines
// captured. Declare it before the scripted server: the server goes first and
// takes every connection with it, so no completion can keep the host waiting.
class AiHost {
 public:
  AiHost() {
    CommandHandlers handlers;
    const AiLog log{.out_line = out.sink(), .err_line = err.sink()};
    add_ai_handlers(handlers, state, runner, log);
    handlers.facilities.merge(pool_facilities(pool, runner, log));
    service = std::make_unique<CommandService>(runner, std::move(handlers));
  }
  AiHost(const AiHost&) = delete;
  AiHost& operator=(const AiHost&) = delete;
  ~AiHost() {
    state.close();
    pool.close();
    runner.wait_idle();
  }

  // Calls `command` and waits for its answer.
  Answer call(
      const std::string& command, json args, EventEmitter emit = [](std::string_view, json) {}) {
    std::promise<Answer> answer;
    service->call(command, std::move(args), std::move(emit), [&](Answer a) { answer.set_value(std::move(a)); });
    return answer.get_future().get();
  }

  // Waits until no task runs; false after `timeout`.
  bool wait_idle(std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (runner.running() != 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  Lines out, err;
  TranslationState state;
  CompletionPool pool;
  TaskRunner runner;
  std::unique_ptr<CommandService> service;
};

}  // namespace vellumbird::ai::testing_support
