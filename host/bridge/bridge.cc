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
      to_page_(bridge::receive_script(held_.front()));
      held_.pop_front();
    }
    return;
  }
  auto& call = std::get<bridge::Invoke>(*message);
  const auto id = call.id;
  const auto generation = page_generation_;
  service_.call(std::move(call.command), std::move(call.args), emitter(), [this, id, generation](Answer answer) {
    post_to_main([this, generation, text = bridge::answer_message(id, answer)]() mutable {
      // Ids restart with each page load: an answer belongs to its page only.
      if (generation == page_generation_) send(std::move(text));
    });
  });
}

void Bridge::on_page_reset() {
  page_ready_ = false;
  ++page_generation_;
  held_.clear();  // answers and events of the page that went away
}

EventEmitter Bridge::emitter() {
  return [this](std::string_view event, nlohmann::json payload) {
    post_to_main([this, text = bridge::event_message(event, payload)]() mutable { send(std::move(text)); });
  };
}

void Bridge::send(std::string message) {
  if (page_ready_)
    to_page_(bridge::receive_script(message));
  else
    held_.push_back(std::move(message));
}

}  // namespace vellumbird
