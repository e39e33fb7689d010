// Opening an address with the system's default handler (the user's browser).
//
// Only addresses that pass check_open_address (host/platform/
// address_scope.h) are handed on, in the form that check wrote them: http
// and https, parsed, no control characters, no user info, bounded length.
// Callable from any thread.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "host/platform/address_scope.h"

namespace vellumbird {

class Opener {
 public:
  virtual ~Opener() = default;

  // Fails with the refusal, or with the handler's failure.
  std::expected<void, std::string> open(std::string_view address) {
    auto checked = check_open_address(address);
    if (!checked) return std::unexpected(checked.error());
    return open_impl(*checked);
  }

 protected:
  virtual std::expected<void, std::string> open_impl(const std::string& checked_address) = 0;
};

// The desktop's default handler (GIO's on Linux).
std::unique_ptr<Opener> create_default_opener();

}  // namespace vellumbird
