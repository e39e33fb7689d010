/*
 * Checks the address functions against tables of inputs and exact expected results: building a
 * request address, wording failures, comparing origins and resolving redirects. The tests with a
 * table loop over its rows and print the row's input with the assertion, so that a failing row can
 * be found. They share no state and open no connection, so the hosts named need not exist.
 */
#include "host/ai/service_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/ai/charset_decoding.h"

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
      // The base address with or without the API's "/v1"; nothing else changes.
      {"http://localhost:11434/v1", "/v1/models", "http://localhost:11434/v1/models"},
      {"http://localhost:8080/v1/", "/v1/chat/completions", "http://localhost:8080/v1/chat/completions"},
      {" http://localhost:8080//v1//\n", "/v1/models", "http://localhost:8080/v1/models"},
      {"http://host/api/v1", "/v1/models", "http://host/api/v1/models"},
      {"http://host/v1/v1", "/v1/models", "http://host/v1/v1/models"},
      {"http://v1", "/v1/models", "http://v1/v1/models"},
      {"http://host/v2", "/v1/models", "http://host/v2/v1/models"},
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
    // ASSERT, not EXPECT: the next check dereferences the result, which is undefined without a
    // value. The message's error() is evaluated only when the assertion fails, that is when there
    // is an error to read.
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
  EXPECT_EQ(describe_refused_redirect("http://127.0.0.1:9/v1/models", "http://127.0.0.2:9/v1/models"),
            "redirect to another origin refused for url (http://127.0.0.1:9/v1/models): the service redirected to "
            "http://127.0.0.2:9/v1/models");
  // A Location is the service's to write: shown as bounded text.
  const std::string refused = describe_refused_redirect("http://h/", "http://x/\xFF" + std::string(10000, 'a'));
  EXPECT_TRUE(refused.ends_with("http://x/\uFFFD" + std::string(kMaxShownText - 12, 'a') + "\u2026")) << refused;
}

TEST(SameOrigin, ComparesSchemeHostAndPortAfterParsing) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8080/v1/models", "http://127.0.0.1:8080/other?q#f", true},
      {"http://LocalHost:11434/a", "HTTP://localhost:11434/b", true},
      {"http://example.com/a", "http://example.com:80/b", true},
      {"https://example.com/a", "https://example.com:443/b", true},
      {"http://[::1]:9/a", "http://[::1]:9/b", true},
      {"http://127.0.0.1:8080/a", "http://127.0.0.2:8080/a", false},
      {"http://127.0.0.1:8080/a", "http://localhost:8080/a", false},  // names are compared, not resolved
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/a", false},
      {"https://example.com/a", "http://example.com/a", false},
      {"http://example.com/a", "https://example.com/a", false},
      {"https://example.com:80/a", "http://example.com/a", false},
      {"http://example.com/a", "http://example.com.evil.test/a", false},
      {"http://example.com/a", "ftp://example.com/a", false},
      {"http://example.com/a", "not an address", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_origin(c.a, c.b), c.same) << c.a << " / " << c.b;
    // The answer must not depend on the order, so an address that is not http or https is refused
    // in either position.
    EXPECT_EQ(same_origin(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(ResolveRedirect, ResolvesALocationAgainstTheRequestAddress) {
  const std::string base = "http://127.0.0.1:8080/v1/chat/completions";
  struct Case {
    std::string location;
    std::optional<std::string> target;
  };
  // A relative reference replaces the last segment of the base path, hence
  // "/v1/chat/completions2". The scheme comes back in lower case but the host keeps its capitals,
  // unlike in service_address, so origins need same_origin rather than a comparison of texts.
  const std::vector<Case> cases = {
      {"/v2/chat/completions", "http://127.0.0.1:8080/v2/chat/completions"},
      {"completions2", "http://127.0.0.1:8080/v1/chat/completions2"},
      {"//127.0.0.2:9/x", "http://127.0.0.2:9/x"},  // scheme-relative: another host
      {"http://127.0.0.2:8080/v1/chat/completions", "http://127.0.0.2:8080/v1/chat/completions"},
      {"HTTPS://Example.com/a b", "https://Example.com/a%20b"},
      {"ftp://example.com/x", std::nullopt},
      {"http://", std::nullopt},
  };
  // An empty optional equals only another empty one, so a row with nullopt fails if any address
  // comes back.
  for (const Case& c : cases) EXPECT_EQ(resolve_redirect(base, c.location), c.target) << c.location;
}

}  // namespace
}  // namespace vellumbird::ai
