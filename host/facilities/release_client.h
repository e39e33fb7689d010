// HTTP GET for the front end (the update manifest), only under the release
// server's base address (address_scope.h).
//
// One libcurl easy handle per request. No redirects are followed (a 3xx
// answer comes back as it is, with its status), only http and https, TLS
// verified, the body capped (1 MiB) and the whole request time-limited
// (10 s). The body is handed back as text, malformed UTF-8 replaced.
// Thread-safe: requests share nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "host/platform/address_scope.h"

namespace vellumbird {

struct HttpAnswer {
  long status = 0;
  std::string body;
};

struct ReleaseLimits {
  std::size_t max_body = std::size_t{1} << 20;
  std::chrono::milliseconds time_limit{10000};
};

// The release server's base address this build was made with
// (the CMake setting VELLUMBIRD_RELEASE_BASE).
std::string_view built_release_base();

// The base address a run uses: the build's, except in a run driven by
// WebDriver (`automation`), where a non-empty `automation_override` (the
// environment's VELLUMBIRD_RELEASE_BASE) takes its place so the tests can
// serve releases from loopback. A normal run never reads the override.
std::string release_base_for_run(bool automation, const char* automation_override);

class ReleaseClient {
 public:
  explicit ReleaseClient(ReleaseScope scope, ReleaseLimits limits = {}) : scope_(std::move(scope)), limits_(limits) {}

  // GET `address`; fails with the refusal, or with why the request failed.
  std::expected<HttpAnswer, std::string> get(std::string_view address) const;

  const ReleaseScope& scope() const { return scope_; }

 private:
  ReleaseScope scope_;
  ReleaseLimits limits_;
};

}  // namespace vellumbird
