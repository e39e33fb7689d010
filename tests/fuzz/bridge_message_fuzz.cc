// Messages posted by the page: the envelope as sent (first byte even), or a
// body set in an envelope with the right token as the page sets it (odd), so the body's
// reading is reached as often as the envelope's. Whatever is accepted is
// well-formed and its arguments come back unchanged through an answer. The origin check
// is fed the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "host/bridge/bridge_protocol.h"
#include "host/common/json_parse.h"
#include "host/platform/app_origin.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using nlohmann::json;
namespace bridge = vellumbird::bridge;
namespace app_origin = vellumbird::app_origin;

constexpr std::string_view kToken = "5f0e3c1a9b7d2e4f6a8c0b1d3e5f7a9c2b4d6e8f0a1c3e5b7d9f1a2c4e6b8d0f";

void check_accepted(const bridge::PageMessage& message) {
  const auto* call = std::get_if<bridge::Invoke>(&message);
  if (call == nullptr) return;
  FUZZ_CHECK(call->id >= 1 && call->id <= (std::uint64_t{1} << 53) - 1);
  FUZZ_CHECK(call->args.is_object());
  const std::string answer = bridge::answer_message(call->id, call->args);
  const auto back = vellumbird::parse_json(answer);
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(back->at("id") == call->id && back->at("value") == call->args);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string envelope;
  if (data[0] % 2 == 0) {
    envelope = rest;
  } else {
    envelope.append("{\"token\":\"").append(kToken).append("\",\"body\":").append(rest).append("}");
  }
  const auto message = bridge::parse_page_message(envelope, kToken);
  if (message)
    check_accepted(*message);
  else
    FUZZ_CHECK(!message.error().empty());
  (void)app_origin::is_app_origin(rest);
  return 0;
}
