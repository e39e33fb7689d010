#include "host/ai/auth_header.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vellumbird::ai {
namespace {

TEST(AuthorizationValue, TrimsTheKeyAndRefusesEmptyOrControlCharacters) {
  struct Case {
    std::optional<std::string> key;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\u3000\t\u00A0\n", std::nullopt},  // Unicode white space only
      {"sk-1", "Bearer sk-1"},
      {"  sk-1 \n", "Bearer sk-1"},
      {"\u3000sk-1\uFEFF", "Bearer sk-1"},
      {"a\tb", "Bearer a\tb"},  // a tab inside is allowed
      {"a\nb", std::nullopt},   // any other control character: no header
      {"a\rb", std::nullopt},
      {"a\x01"
       "b",
       std::nullopt},
      {"a\x7F", std::nullopt},
      {"clé-中", "Bearer clé-中"},  // non-ASCII text is sent as it is
  };
  for (const Case& c : cases) EXPECT_EQ(authorization_value(c.key), c.value) << testing::PrintToString(c.key);
}

}  // namespace
}  // namespace vellumbird::ai
