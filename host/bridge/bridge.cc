/*
 * Checks page messages, starts their commands and carries the results back. Results from any
 * thread enter outgoing_ through enqueue, one posted flush empties it on the main thread, and send
 * passes each message to to_page_ or parks it in held_. The mutex covers only outgoing_ and
 * flush_posted_; readiness, generation and held_ rely on staying on the main thread.
 */
#include "host/bridge/bridge.h"

#include "host/bridge/bridge_protocol.h"
#include "host/common/console.h"
#include "host/platform/app_origin.h"
#include "host/platform/main_thread.h"

namespace vellumbird {

Bridge::Bridge(CommandService& service, std::string token, std::function<void(const std::string&)> to_page)
    : service_(service), token_(std::move(token)), to_page_(std::move(to_page)) {}

void Bridge::on_page_message(std::string_view envelope, std::string_view page_uri) {
  if (!app_origin::is_app_origin(page_uri)) {
    console::err_line("bridge: refused a message from a page outside the application");
    return;
  }
  auto message = bridge::parse_page_message(envelope, token_);
  if (!message) {
    console::err_line("bridge: ignored a message: " + message.error());
    return;
  }
  if (std::holds_alternative<bridge::Ready>(*message)) {
    page_ready_ = true;
    while (!held_.empty()) {
      to_page_(held_.front());
      held_.pop_front();
    }
    return;
  }
  auto& call = std::get<bridge::Invoke>(*message);
  const auto id = call.id;
  // Remembered when the call starts: if the page reloads from generation 0 to 1 meanwhile, flush
  // drops this answer, which could otherwise match a new call with the same id.
  const auto generation = page_generation_;
  service_.call(std::move(call.command), std::move(call.args), emitter(), [this, id, generation](Answer answer) {
    enqueue({.source = 0,
             .event = {},
             .payload = {},
             .answer = bridge::answer_message(id, answer),
             .generation = generation});
  });
}

void Bridge::on_page_reset() {
  page_ready_ = false;
  ++page_generation_;
  held_.clear();  // answers and events of the page that went away
}

EventEmitter Bridge::emitter() {
  // The number is taken once per emitter, not per event, and starts at 1 because 0 marks an
  // answer.
  return [this, source = next_source_++](std::string_view event, nlohmann::json payload) {
    enqueue(
        {.source = source, .event = std::string(event), .payload = std::move(payload), .answer = {}, .generation = 0});
  };
}

namespace {
bool is_text_piece(std::string_view event) { return event == "ai_response" || event == "ai_reasoning"; }
}  // namespace

void Bridge::enqueue(Outgoing outgoing) {
  {
    std::lock_guard lock(outgoing_mutex_);
    if (!outgoing_.empty()) {
      auto& last = outgoing_.back();
      // Only the last entry is a candidate, so joining never moves text past another message: "a",
      // "b", ai_done, "c" from one call leaves as "ab", ai_done, "c".
      if (outgoing.source != 0 && last.source == outgoing.source && last.event == outgoing.event &&
          is_text_piece(outgoing.event) && last.payload.is_string() && outgoing.payload.is_string()) {
        last.payload.get_ref<std::string&>() += outgoing.payload.get_ref<const std::string&>();
        return;
      }
    }
    outgoing_.push_back(std::move(outgoing));
    // A posted flush will take this entry too, so a burst costs one main-thread task.
    if (flush_posted_) return;
    flush_posted_ = true;
  }
  post_to_main([this] { flush(); });
}

void Bridge::flush() {
  std::vector<Outgoing> due;
  {
    std::lock_guard lock(outgoing_mutex_);
    // Taking the whole queue and clearing the flag under one lock means a later entry posts its
    // own flush; sending then happens without the lock.
    due.swap(outgoing_);
    flush_posted_ = false;
  }
  for (auto& outgoing : due) {
    if (outgoing.source != 0)
      send(bridge::event_message(outgoing.event, outgoing.payload));
    else if (outgoing.generation == page_generation_)  // ids restart with each page load
      send(std::move(outgoing.answer));
  }
}

void Bridge::send(std::string message) {
  if (page_ready_)
    to_page_(message);
  else
    held_.push_back(std::move(message));
}

}  // namespace vellumbird
