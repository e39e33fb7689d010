/*
 * Makes the launch token, reads the page's envelopes and writes the messages and script that go to
 * the page. new_token's value is placed in the script by bootstrap_script, comes back in each
 * envelope the script posts, and is compared in parse_page_message before the body is looked at.
 * No state is kept between calls.
 */
#include "host/bridge/bridge_protocol.h"

#include <sys/random.h>

#include <array>
#include <cstdio>
#include <stdexcept>

#include <glib.h>

#include "host/common/json_parse.h"
#include "host/common/json_text.h"

namespace vellumbird::bridge {
namespace {

using nlohmann::json;

// Gathers the differences of all bytes instead of stopping at the first, so the time does not tell
// how many leading characters matched. The sizes must be equal before the loop, which indexes both
// texts by a's length.
bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Largest integer a page's number holds exactly.
constexpr std::uint64_t kMaxSafeInteger = (std::uint64_t{1} << 53) - 1;

}  // namespace

std::string new_token() {
  std::array<unsigned char, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may return fewer bytes than asked for, so each round asks for the rest, after
    // those already filled.
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) throw std::runtime_error("no random source for the bridge token");
    filled += static_cast<std::size_t>(n);
  }
  std::string hex;
  for (unsigned char b : bytes) {
    char buf[3];
    // Two digits per byte with a leading zero, so byte 10 gives "0a" and 32 bytes always give 64
    // characters; the third char of buf holds the terminator.
    std::snprintf(buf, sizeof buf, "%02x", b);
    hex += buf;
  }
  return hex;
}

std::expected<PageMessage, std::string> parse_page_message(std::string_view envelope, std::string_view token) {
  auto parsed_outer = parse_json(envelope);
  if (!parsed_outer || !parsed_outer->is_object()) return std::unexpected("envelope is not a JSON object");
  json& outer = *parsed_outer;
  auto t = outer.find("token");
  if (t == outer.end() || !t->is_string() || !equal_in_constant_time(t->get_ref<const std::string&>(), token))
    return std::unexpected("wrong or missing token");
  auto b = outer.find("body");
  if (b == outer.end()) return std::unexpected("no message body");
  if (!b->is_object()) return std::unexpected("message body is not a JSON object");
  json& body = *b;
  auto kind = body.find("kind");
  if (kind == body.end() || !kind->is_string()) return std::unexpected("message has no kind");
  // Returns before the id and command checks, as a ready message needs neither.
  if (*kind == "ready") return Ready{};
  if (*kind != "invoke") return std::unexpected("unknown message kind");

  auto id = body.find("id");
  // The unsigned test comes first and turns away -3, 1.5 and "1" before get reads the value. Then
  // 0 and anything above 9007199254740991 are refused, since a larger id could be rounded in the
  // page and no longer match its call.
  if (id == body.end() || !id->is_number_unsigned() || id->get<std::uint64_t>() == 0 ||
      id->get<std::uint64_t>() > kMaxSafeInteger)
    return std::unexpected("invoke without a valid id");
  auto cmd = body.find("cmd");
  if (cmd == body.end() || !cmd->is_string()) return std::unexpected("invoke without a command name");
  // Starts with an empty object, which stays when args is absent or null, so commands always
  // receive an object.
  Invoke call{id->get<std::uint64_t>(), cmd->get<std::string>(), json::object()};
  if (auto args = body.find("args"); args != body.end() && !args->is_null()) {
    if (!args->is_object()) return std::unexpected("invoke arguments are not an object");
    call.args = std::move(*args);
  }
  return call;
}

// Exactly one of value and failure is present, chosen by the same test that sets ok.
std::string answer_message(std::uint64_t id, const std::expected<json, std::string>& answer) {
  json m = {{"kind", "answer"}, {"id", id}, {"ok", answer.has_value()}};
  if (answer)
    m["value"] = *answer;
  else
    m["failure"] = answer.error();
  return to_json_text(m);
}

std::string event_message(std::string_view event, const json& payload) {
  return to_json_text(json{{"kind", "event"}, {"event", event}, {"payload", payload}});
}

std::string bootstrap_script(std::string_view token, bool automation) {
  // The token stays a local constant of the function, while the two window properties are locked
  // so that page code cannot replace them. Messages that come before onMessage sets a handler wait
  // in pending and are then handed over oldest first.
  std::string script = R"JS((() => {
  "use strict";
  const handler = window.webkit.messageHandlers.vellumbird;
  const send = handler.postMessage.bind(handler);
  const token = "@TOKEN@";
  const pending = [];
  let receiver = null;
  const lock = (name, value) =>
    Object.defineProperty(window, name, { value, writable: false, configurable: false, enumerable: false });
  lock("__vellumbird", Object.freeze({
    automation: @AUTOMATION@,
    // The message is JSON text already: set in the envelope as it is, not
    // escaped into a string (a document's journal is megabytes).
    post(message) { send('{"token":"' + token + '","body":' + String(message) + "}"); },
    onMessage(fn) {
      receiver = fn;
      while (receiver && pending.length) receiver(pending.shift());
    },
  }));
  lock("__vellumbirdReceive", (message) => {
    if (receiver) receiver(message); else pending.push(message);
  });
})();)JS";
  // The counts 7 and 12 are the lengths of the placeholders. The token goes in without escaping,
  // which suits hex digits.
  script.replace(script.find("@TOKEN@"), 7, token);
  script.replace(script.find("@AUTOMATION@"), 12, automation ? "true" : "false");
  return script;
}

}  // namespace vellumbird::bridge
