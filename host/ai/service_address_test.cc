#include "host/ai/service_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumbird::ai {
namespace {

TEST(ServiceAddress, RemovesTrailingSlashesAppendsThePathAndNormalises) {
  struct Case {
    std::string endpoint, path, address;
  };
  const std::vector<Case> cases = {
      {"http://localhost:11434", "/v1/models", "http://localhost:11434/v1/models"},
      {"http://localhost:11434/", "/v1/models", "http://localhost:11434/v1/models"},
      {"http://localhost:11434///", "/v1/chat/completions", "http://localhost:11434/v1/chat/completions"},
      {"http://localhost:11434/v1", "/v1/models", "http://localhost:11434/v1/v1/models"},  // nothing else changes
      {"HTTP://LocalHost:11434", "/v1/models", "http://localhost:11434/v1/models"},
      {"http://Example.COM:80/api/", "/v1/models", "http://example.com/api/v1/models"},
      {"https://example.com:443", "/v1/models", "https://example.com/v1/models"},
      {"https://example.com:8443", "/v1/models", "https://example.com:8443/v1/models"},
      {"http://127.0.0.1:9", "/v1/chat/completions", "http://127.0.0.1:9/v1/chat/completions"},
      {"http://[::1]:8080", "/v1/models", "http://[::1]:8080/v1/models"},
      {"  http://localhost:11434\n", "/v1/models", "http://localhost:11434/v1/models"},
      {"http://h/my models", "/v1/models", "http://h/my%20models/v1/models"},
      {"http://h/a/../b", "/v1/models", "http://h/b/v1/models"},
  };
  for (const Case& c : cases) {
    auto address = service_address(c.endpoint, c.path);
    ASSERT_TRUE(address.has_value()) << c.endpoint << ": " << address.error();
    EXPECT_EQ(*address, c.address) << c.endpoint;
  }
}

TEST(ServiceAddress, AnEndpointThatIsNoHttpAddressIsABuilderError) {
  struct Case {
    std::string endpoint, description;
  };
  const std::vector<Case> cases = {
      {"", "builder error"},  // only "/v1/models": nothing to resolve it against
      {"/", "builder error"},
      {"127.0.0.1:11434", "builder error"},
      {"http://host:99999", "builder error"},
      {"http://exa mple.com", "builder error"},
      // URLs, but not ones a request can be sent to: the address is known.
      {"localhost:11434", "builder error for url (localhost:11434/v1/models)"},
      {"ftp://Files.example", "builder error for url (ftp://files.example/v1/models)"},
  };
  for (const Case& c : cases) {
    auto address = service_address(c.endpoint, "/v1/models");
    ASSERT_FALSE(address.has_value()) << c.endpoint << " gave " << *address;
    EXPECT_EQ(address.error(), c.description) << c.endpoint;
  }
}

TEST(DescribeFailure, NamesTheKindAndTheAddress) {
  EXPECT_EQ(describe_failure(kSendError, "http://127.0.0.1:9/v1/chat/completions"),
            "error sending request for url (http://127.0.0.1:9/v1/chat/completions)");
}

}  // namespace
}  // namespace vellumbird::ai
