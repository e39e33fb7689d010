// The bridge between the page and the command service.
//
// Page messages arrive on the main thread; each one is checked (the page's
// own origin, the per-launch token, the message shape) and a call runs on the
// command service. Answers and events are posted back to the main thread and
// handed to the page in the order they were produced; until the page has
// said it is ready they are held, not dropped. A refused or malformed message
// is logged and ignored.
//
// Every message costs the page a script and a task of its own, so a fast
// stream (thousands of pieces at once) held the page for a fifth of a second.
// Answers and events wait for the main thread in one queue, drained at once;
// pieces of text that one call emits one after the other while they wait
// (ai_response, ai_reasoning) become one event with their texts joined.
// Everything else is sent as it was emitted, in the same order.
//
// on_page_message and on_page_reset: main thread only. emitter(): any thread.
// The bridge must outlive every command task (the TaskRunner's wait).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/commands/command_service.h"

namespace vellumbird {

class Bridge {
 public:
  // `to_page(message)` hands a message to the page's receiver; called on the main thread.
  Bridge(CommandService& service, std::string token, std::function<void(const std::string&)> to_page);

  // A message the page posted; `page_uri` is the address of the top frame.
  void on_page_message(std::string_view envelope, std::string_view page_uri);

  // The view began loading a document: hold messages until it is ready again.
  void on_page_reset();

  // Emits events to the page, in call order per calling thread.
  EventEmitter emitter();

  const std::string& token() const { return token_; }

 private:
  // An answer, or an event of emitter `source`, waiting for the main thread.
  struct Outgoing {
    std::uint64_t source = 0;  // 0: an answer
    std::string event;
    nlohmann::json payload;
    std::string answer;
    unsigned long generation = 0;
  };
  void enqueue(Outgoing outgoing);  // any thread
  void flush();                     // main thread
  void send(std::string message);   // main thread

  CommandService& service_;
  std::string token_;
  std::function<void(const std::string&)> to_page_;
  bool page_ready_ = false;
  unsigned long page_generation_ = 0;
  std::deque<std::string> held_;
  std::atomic<std::uint64_t> next_source_{1};
  std::mutex outgoing_mutex_;
  std::vector<Outgoing> outgoing_;  // guarded by outgoing_mutex_
  bool flush_posted_ = false;       // guarded by outgoing_mutex_
};

}  // namespace vellumbird
