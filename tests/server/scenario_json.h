// The JSON form of the scripted server's scenarios and recorded requests,
// for a server run as its own process (the end-to-end tests, benchmarks).
//
// Scenario:
//   {"routes": {"/v1/chat/completions": REPLY or [REPLY, ...], ...}}
// REPLY (every key optional):
//   "status": 200, "reason": "OK",
//   "headers": {"Content-Type": "..."} or [["Name", "value"], ...],
//   body, one of:
//     "pieces": ["Hel", "lo"]      one "data: " content line per piece (one write each),
//       "done": true               followed by "data: [DONE]" (default true),
//       "line_end": "\n"           "\r\n" to end lines with CR LF;
//     "json": VALUE                the value as JSON text (Content-Type application/json);
//     "text": "..."                the text as it is;
//     "writes": [W, ...]           W is a string, or {"text"|"base64": ..., "delay_ms": N, "raw": bool};
//   "split_every": N, "cut_at": [offsets]   re-cut the whole body into writes;
//   "interval_ms": N               a delay before every write but the first;
//   "framing": "chunked" | "length" | "close"  (default chunked; "length" for json and text);
//   "ending": "complete" | "hang" | "drop" | "reset";
//   "hang_before_head": bool, "drop_before_head": bool, "head_delay_ms": N;
//   "echo": "REGEX"                "{{echo}}" in the body becomes the last match
//                                  of REGEX in the request body (JSON-escaped).
// Recorded request:
//   {"method", "target", "path", "headers": [[name, value], ...], "body" (text,
//    malformed UTF-8 replaced), "body_base64", "writes" (body writes sent),
//    "client_closed" (bool)}
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/server/scripted_ai_server.h"

namespace vellumbird::test_server {

std::expected<Scenario, std::string> parse_scenario(const nlohmann::json& doc);
std::expected<Reply, std::string> parse_reply(const nlohmann::json& doc);
nlohmann::json recorded_request_json(const RecordedRequest& request);

}  // namespace vellumbird::test_server
