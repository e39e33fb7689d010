// Which addresses the page may have the host open or fetch.
//
// The default-handler opener opens only http and https addresses, parsed and
// written again, with no control, direction-control or white-space
// characters, no user info and at most kMaxAddressLength characters. The
// front end's HTTP GET reaches only addresses under the release server's base
// address: the same scheme, host and port, and a path under the base's path
// with no dot segments and no encoded slash, backslash or NUL, in printable
// ASCII. Failure texts name the reason and show the address in debug form.
// Pure functions without I/O; thread-safe.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace vellumbird {

inline constexpr std::size_t kMaxAddressLength = 2048;

// The address as it will be opened (scheme lower-cased, default port dropped,
// non-ASCII characters percent-encoded, the host in its ASCII form), or the
// reason for refusing it.
std::expected<std::string, std::string> check_open_address(std::string_view address);

class ReleaseScope {
 public:
  // `base`: an http or https address with a host, no user info, query or
  // fragment, and a path that ends with "/". Fails with the reason otherwise.
  static std::expected<ReleaseScope, std::string> create(std::string_view base);

  // The address to fetch (the fragment dropped), or the reason for refusing it.
  std::expected<std::string, std::string> check(std::string_view address) const;

  const std::string& base() const { return base_; }

 private:
  ReleaseScope() = default;

  std::string base_;
  std::string scheme_;
  std::string host_;
  int port_ = 0;  // the effective port: the scheme's default when none is written
  std::string path_;
};

}  // namespace vellumbird
