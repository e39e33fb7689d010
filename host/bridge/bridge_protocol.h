// The wire between the page and the host, as data: pure functions but
// new_token, which reads the kernel's random source. Thread-safe.
//
// Page to host: the page-side channel (bootstrap_script) wraps each message
// in an envelope {"token": T, "body": MESSAGE} and posts it to the script
// message handler "vellumbird". The token is random per launch and only the
// top frame of the application's own page receives it. MESSAGE, the page's
// JSON text set in the envelope as it is, is one of:
//   {"kind":"ready"}
//   {"kind":"invoke","id":N,"cmd":NAME,"args":{...}}
// Host to page: the host hands MESSAGE to window.__vellumbirdReceive as a
// string argument (MainWindow::deliver), where MESSAGE is
//   {"kind":"answer","id":N,"ok":true,"value":V}
//   {"kind":"answer","id":N,"ok":false,"failure":TEXT}
//   {"kind":"event","event":NAME,"payload":P}
// passed as an escaped string literal that the page reads with JSON.parse:
// an answer is data, never script.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace vellumbird::bridge {

struct Ready {};
struct Invoke {
  std::uint64_t id = 0;
  std::string command;
  nlohmann::json args;  // always an object
};
using PageMessage = std::variant<Ready, Invoke>;

// A fresh random token (64 hex digits from the kernel's random source);
// throws std::runtime_error when that source cannot be read.
std::string new_token();

// Reads a posted envelope. Fails with a reason for the log when the envelope
// is not JSON of the shape above, the token differs, or the body is not a
// known message.
std::expected<PageMessage, std::string> parse_page_message(std::string_view envelope, std::string_view token);

std::string answer_message(std::uint64_t id, const std::expected<nlohmann::json, std::string>& answer);
std::string event_message(std::string_view event, const nlohmann::json& payload);

// The page-side channel, injected at document start into the top frame:
// defines window.__vellumbird {automation, post(text), onMessage(fn)} holding
// `token` in a closure, and the receiver window.__vellumbirdReceive, which
// buffers messages until the page sets its handler. `automation` tells the
// page that a WebDriver session drives it.
std::string bootstrap_script(std::string_view token, bool automation);

}  // namespace vellumbird::bridge
