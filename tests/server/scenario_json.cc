/*
 * Turns scenario JSON into the replies the scripted server plays, and recorded requests back into
 * JSON. A scenario is read route by route and reply by reply; within a reply the body's writes are
 * built first, and only then re-cut and delayed, because those steps rework the writes already
 * there. Problems come back as text in the expected's error, with the route's path put in front,
 * and exceptions from the JSON library are turned into such text while a reply is read. Base64
 * carries bytes that JSON text cannot hold, in both directions.
 */
#include "tests/server/scenario_json.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <regex>

namespace vellumbird::test_server {
namespace {

using nlohmann::json;
using Failure = std::unexpected<std::string>;

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Collects six bits per character and emits a byte whenever eight are ready. "TWE=" gives 18 bits:
// the bytes "Ma" and two spare bits, which are dropped.
std::expected<std::string, std::string> base64_decode(std::string_view text) {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    // Padding and line breaks are skipped wherever they stand; the number of characters alone
    // decides how many bytes come out.
    if (c == '=' || c == '\n' || c == '\r' || c == ' ') continue;
    const std::size_t value = kBase64.find(c);
    if (value == std::string_view::npos) return Failure("base64 text holds " + std::string(1, c));
    // Old bits fall off the top of the unsigned value harmlessly, since fewer than eight are still
    // pending when a character is added.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size rather than i < size - 2, which would wrap around for inputs shorter
  // than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to uint8_t keep a byte above 0x7F from being sign-extended over its neighbours
    // where char is signed.
    const std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16 | static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kBase64[(n >> shift) & 63];
  }
  // One or two bytes are left over; missing bits are zero and padding fills the group to four: "M"
  // becomes "TQ==", "Ma" becomes "TWE=".
  if (i < bytes.size()) {
    std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// A wrongly typed member throws json::exception here, which parse_reply catches. If both "text"
// and "base64" are given, the base64 bytes replace the text.
std::expected<Write, std::string> parse_write(const json& w) {
  if (w.is_string()) return Write{w.get<std::string>()};
  if (!w.is_object()) return Failure("a write is a string or an object");
  Write write;
  if (w.contains("text")) write.bytes = w.at("text").get<std::string>();
  if (w.contains("base64")) {
    auto bytes = base64_decode(w.at("base64").get<std::string>());
    if (!bytes) return Failure(bytes.error());
    write.bytes = std::move(*bytes);
  }
  write.delay = Millis(w.value("delay_ms", 0));
  write.raw = w.value("raw", false);
  return write;
}

}  // namespace

std::expected<Reply, std::string> parse_reply(const json& doc) {
  if (!doc.is_object()) return Failure("a reply is an object");
  try {
    Reply reply;
    reply.status = doc.value("status", 200);
    reply.reason = doc.value("reason", std::string());
    if (const auto h = doc.find("headers"); h != doc.end()) {
      // The object form holds each name once and in sorted order; the list of pairs keeps the
      // given order and allows repeated names.
      if (h->is_object()) {
        for (const auto& [name, value] : h->items()) reply.headers.emplace_back(name, value.get<std::string>());
      } else {
        for (const json& pair : *h)
          reply.headers.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
      }
    }
    // Lower-cases only the reply's own names, so the name asked for must be passed in lower case.
    const auto has_header = [&](std::string_view name) {
      return std::ranges::any_of(reply.headers, [&](const auto& p) {
        std::string n = p.first;
        for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return n == name;
      });
    };

    bool whole_body = false;  // a single-body reply defaults to Content-Length framing
    // The first body key found wins, in the order pieces, json, text, writes. With none of them
    // the reply has no writes and so an empty body.
    if (const auto pieces = doc.find("pieces"); pieces != doc.end()) {
      const std::string line_end = doc.value("line_end", std::string("\n"));
      for (const json& piece : *pieces) {
        std::string line = sse_content_line(piece.get<std::string>());
        // sse_content_line ends its text with two line feeds; they are cut off and the chosen line
        // end is put there twice, which keeps the blank line that ends an event.
        line = line.substr(0, line.size() - 2) + line_end + line_end;
        reply.writes.push_back(Write{std::move(line)});
      }
      if (doc.value("done", true)) reply.writes.push_back(Write{"data: [DONE]" + line_end + line_end});
      if (!has_header("content-type")) reply.headers.emplace_back("Content-Type", "text/event-stream");
    } else if (const auto body = doc.find("json"); body != doc.end()) {
      reply.writes.push_back(Write{body->dump()});
      if (!has_header("content-type")) reply.headers.emplace_back("Content-Type", "application/json");
      whole_body = true;
    } else if (const auto text = doc.find("text"); text != doc.end()) {
      reply.writes.push_back(Write{text->get<std::string>()});
      whole_body = true;
    } else if (const auto writes = doc.find("writes"); writes != doc.end()) {
      for (const json& w : *writes) {
        auto write = parse_write(w);
        if (!write) return Failure(write.error());
        reply.writes.push_back(std::move(*write));
      }
    }
    // The order matters. Both re-cuts join the whole body again, so cut_at decides the pieces if
    // both are given, and it drops earlier delays; interval therefore comes last.
    if (doc.contains("split_every")) reply.split_every(doc.at("split_every").get<std::size_t>());
    if (doc.contains("cut_at")) reply.cut_at(doc.at("cut_at").get<std::vector<std::size_t>>());
    if (doc.contains("interval_ms")) reply.interval(Millis(doc.at("interval_ms").get<int>()));

    const std::string framing = doc.value("framing", std::string(whole_body ? "length" : "chunked"));
    if (framing == "chunked")
      reply.framing = Framing::chunked;
    else if (framing == "length")
      reply.framing = Framing::content_length;
    else if (framing == "close")
      reply.framing = Framing::until_close;
    else
      return Failure("unknown framing " + framing);

    const std::string ending = doc.value("ending", std::string("complete"));
    if (ending == "complete")
      reply.ending = Ending::complete;
    else if (ending == "hang")
      reply.ending = Ending::hang;
    else if (ending == "drop")
      reply.ending = Ending::drop;
    else if (ending == "reset")
      reply.ending = Ending::reset;
    else
      return Failure("unknown ending " + ending);

    reply.hang_before_head = doc.value("hang_before_head", false);
    reply.drop_before_head = doc.value("drop_before_head", false);
    reply.head_delay = Millis(doc.value("head_delay_ms", 0));
    if (doc.contains("echo")) {
      reply.echo = doc.at("echo").get<std::string>();
      try {
        // Compiled only to test the pattern, so that a bad one is reported with the scenario
        // instead of throwing when echo_request compiles it during serving.
        std::regex check(*reply.echo);
      } catch (const std::regex_error& e) {
        return Failure("echo: not a regular expression: " + std::string(e.what()));
      }
    }
    return reply;
  } catch (const json::exception& e) {
    return Failure(std::string("reply: ") + e.what());
  }
}

std::expected<Scenario, std::string> parse_scenario(const json& doc) {
  if (!doc.is_object() || !doc.contains("routes") || !doc.at("routes").is_object())
    return Failure("a scenario is {\"routes\": {PATH: REPLY or [REPLY, ...]}}");
  Scenario scenario;
  for (const auto& [path, replies] : doc.at("routes").items()) {
    std::vector<Reply>& list = scenario.routes[path];
    // A single reply is treated as a list of one. An empty list stays a route without replies,
    // which the server answers like an unknown path.
    const json many = replies.is_array() ? replies : json::array({replies});
    for (const json& r : many) {
      auto reply = parse_reply(r);
      if (!reply) return Failure(path + ": " + reply.error());
      list.push_back(std::move(*reply));
    }
  }
  return scenario;
}

// The body may hold malformed UTF-8, which a plain dump throws on, so the caller must dump with a
// replacing error handler; body_base64 keeps the exact bytes.
json recorded_request_json(const RecordedRequest& request) {
  json headers = json::array();
  for (const auto& [name, value] : request.headers) headers.push_back(json::array({name, value}));
  return json{{"method", request.method},
              {"target", request.target},
              {"path", request.path},
              {"headers", std::move(headers)},
              {"body", request.body},
              {"body_base64", base64_encode(request.body)},
              {"writes", request.write_times.size()},
              {"client_closed", request.client_closed.has_value()}};
}

}  // namespace vellumbird::test_server
