/*
 * Runs is_app_origin over a table of accepted and refused addresses and names the address of a row
 * that disagrees.
 */
#include "host/platform/app_origin.h"

#include <gtest/gtest.h>

namespace vellumbird::app_origin {
namespace {

TEST(AppOrigin, IsComparedExactly) {
  struct Case {
    const char* uri;
    bool ok;
  };
  // Path, query and fragment play no part in the answer. The refused rows include a port, user
  // info, a host that only begins like ours, and the origin's text inside another scheme's
  // payload.
  const Case cases[] = {
      {"app://vellumbird/index.html", true},
      {"app://vellumbird/", true},
      {"app://vellumbird/assets/x.js?y#z", true},
      {"APP://VELLUMBIRD/index.html", true},  // scheme and host are case-insensitive
      {"app://vellumbird:80/index.html", false},
      {"app://evil@vellumbird/index.html", false},
      {"app://vellumbird.evil/index.html", false},
      {"app://other/index.html", false},
      {"https://vellumbird/index.html", false},
      {"about:blank", false},
      {"data:text/html,app://vellumbird/", false},
      {"file:///app/vellumbird/index.html", false},
      {"", false},
      {"not a uri", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_origin(c.uri), c.ok) << c.uri;
}

}  // namespace
}  // namespace vellumbird::app_origin
