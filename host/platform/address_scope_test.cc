#include "host/platform/address_scope.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumbird {
namespace {

struct Allowed {
  std::string address;
  std::string opened;  // what the handler is given
};

TEST(OpenAddress, AllowsHttpAndHttpsAsWrittenAgain) {
  const Allowed table[] = {
      {"https://example.com/", "https://example.com/"},
      {"http://example.com/a?b=c#d", "http://example.com/a?b=c#d"},
      {"HTTPS://Example.COM:443/path", "https://Example.COM/path"},
      {"http://example.com:8080", "http://example.com:8080/"},
      {"https://[::1]:8443/x", "https://[::1]:8443/x"},
      {"https://例子.测试/路径?q=é", "https://xn--fsqu00a.xn--0zwm56d/%E8%B7%AF%E5%BE%84?q=%C3%A9"},
      {"https://example.com/a/../b", "https://example.com/b"},
  };
  for (const auto& row : table) {
    auto checked = check_open_address(row.address);
    ASSERT_TRUE(checked) << row.address << ": " << checked.error();
    EXPECT_EQ(*checked, row.opened) << row.address;
  }
}

struct Refused {
  std::string address;
  std::string reason;  // the start of the failure text
};

TEST(OpenAddress, RefusesOtherSchemesAndTrickyText) {
  const Refused table[] = {
      {"file:///etc/passwd", "only http and https addresses open"},
      {"javascript:alert(1)", "only http and https addresses open"},
      {"smb://server/share", "only http and https addresses open"},
      {"ftp://example.com/", "only http and https addresses open"},
      {"vellumbird://settings", "only http and https addresses open"},
      {"mailto:a@example.com", "only http and https addresses open"},
      {"example.com", "only http and https addresses open"},
      {"//example.com/x", "only http and https addresses open"},
      {"", "only http and https addresses open"},
      {"http:example.com", "address has no host"},
      {"http:///path", "address has no host"},
      {"https://user:secret@example.com/", "address has user info"},
      {"https://@example.com/", "address has user info"},
      {"https://example.com\\@evil.com/", "address has a backslash"},
      {"https://example.com/a\nb", "address has control characters"},
      {"https://example.com/\t", "address has control characters"},
      {std::string("https://example.com/\0x", 21), "address has control characters"},
      {"https://example.com/\x7f", "address has control characters"},
      {"https://example.com/\u0085", "address has control characters"},
      {"https://example.com/\u202egnp.exe", "address has control characters"},
      {"https://example.com/\u2028", "address has control characters"},
      {"https://example.com/a b", "address has white space"},
      {" https://example.com/", "address has white space"},
      {"https://example.com/\u3000", "address has white space"},
      {"https://example.com:99999/", "address is not valid"},
      {"https://exa mple.com/", "address has white space"},
      {"https://example.com/%zz", "address is not valid"},
      {"https://example.com/\xff", "address is not valid UTF-8"},
  };
  for (const auto& row : table) {
    auto checked = check_open_address(row.address);
    ASSERT_FALSE(checked) << row.address << " was allowed as " << *checked;
    EXPECT_TRUE(checked.error().starts_with(row.reason)) << row.address << ": " << checked.error();
  }
}

TEST(OpenAddress, LengthLimitCountsCharacters) {
  const std::string head = "https://example.com/";
  const std::string at_limit = head + std::string(kMaxAddressLength - head.size(), 'a');
  EXPECT_TRUE(check_open_address(at_limit));
  auto over = check_open_address(at_limit + "a");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "address is longer than 2048 characters");
  // 2048 characters of two bytes each are still 2048 characters.
  std::string wide = head;
  while (wide.size() < head.size() + 2 * (kMaxAddressLength - head.size())) wide += "é";
  EXPECT_TRUE(check_open_address(wide));
}

TEST(OpenAddress, FailureTextShowsTheAddressInDebugForm) {
  auto checked = check_open_address("https://example.com/\"x\"\n");
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "address has control characters: \"https://example.com/\\\"x\\\"\\n\"");
  auto long_one = check_open_address("ftp://" + std::string(1000, 'x'));
  ASSERT_FALSE(long_one);
  EXPECT_LT(long_one.error().size(), 300u);
  EXPECT_TRUE(long_one.error().ends_with("…"));
}

constexpr const char* kBase = "https://releases.example.org/Vellumbird/Desktop/";

ReleaseScope scope(std::string_view base = kBase) {
  auto made = ReleaseScope::create(base);
  EXPECT_TRUE(made) << made.error();
  return *made;
}

TEST(ReleaseScope, AllowsAddressesUnderTheBase) {
  const Allowed table[] = {
      {"https://releases.example.org/Vellumbird/Desktop/version.json",
       "https://releases.example.org/Vellumbird/Desktop/version.json"},
      {"https://releases.example.org/Vellumbird/Desktop/version.json?t=1700000000000",
       "https://releases.example.org/Vellumbird/Desktop/version.json?t=1700000000000"},
      {"HTTPS://RELEASES.example.org:443/Vellumbird/Desktop/version.json",
       "https://RELEASES.example.org/Vellumbird/Desktop/version.json"},
      {"https://releases.example.org/Vellumbird/Desktop/version.json#top",
       "https://releases.example.org/Vellumbird/Desktop/version.json"},
      {"https://releases.example.org/Vellumbird/Desktop/1.0.3/setup.exe",
       "https://releases.example.org/Vellumbird/Desktop/1.0.3/setup.exe"},
      {"https://releases.example.org/Vellumbird/Desktop/", "https://releases.example.org/Vellumbird/Desktop/"},
      {"https://releases.example.org/Vellumbird/Desktop/a%20b.json",
       "https://releases.example.org/Vellumbird/Desktop/a%20b.json"},
  };
  const ReleaseScope release = scope();
  for (const auto& row : table) {
    auto checked = release.check(row.address);
    ASSERT_TRUE(checked) << row.address << ": " << checked.error();
    EXPECT_EQ(*checked, row.opened) << row.address;
  }
}

TEST(ReleaseScope, RefusesEverythingElse) {
  const Refused table[] = {
      {"https://evil.example.org/Vellumbird/Desktop/version.json", "address outside the release server"},
      {"https://releases.example.org.evil.com/Vellumbird/Desktop/version.json", "address outside the release server"},
      {"http://releases.example.org/Vellumbird/Desktop/version.json", "address outside the release server"},
      {"https://releases.example.org:8443/Vellumbird/Desktop/version.json", "address outside the release server"},
      {"https://releases.example.org/Vellumbird/version.json", "address outside the release server"},
      {"https://releases.example.org/Vellumbird/DesktopX/version.json", "address outside the release server"},
      {"https://releases.example.org/vellumbird/desktop/version.json", "address outside the release server"},
      {"https://releases.example.org/Vellumbird/Desktop", "address outside the release server"},
      {"https://releases.example.org/", "address outside the release server"},
      {"https://releases.example.org/Vellumbird/Desktop/../../etc/passwd", "address path has dot segments"},
      {"https://releases.example.org/Vellumbird/Desktop/..", "address path has dot segments"},
      {"https://releases.example.org/Vellumbird/Desktop/./version.json", "address path has dot segments"},
      {"https://releases.example.org/Vellumbird/Desktop/%2e%2e/x", "address path has dot segments"},
      {"https://releases.example.org/Vellumbird/Desktop/%2E%2E/x", "address path has dot segments"},
      {"https://releases.example.org/Vellumbird/Desktop/.%2e/x", "address path has dot segments"},
      {"https://releases.example.org/Vellumbird/Desktop/..%2Fx", "address path has an encoded slash"},
      {"https://releases.example.org/Vellumbird/Desktop/..%2fx", "address path has an encoded slash"},
      {"https://releases.example.org/Vellumbird/Desktop/..%5cx", "address path has an encoded slash"},
      {"https://releases.example.org/Vellumbird/Desktop/x%00.json", "address path has an encoded slash"},
      {"https://releases.example.org/Vellumbird/Desktop/..\\x", "address has a backslash"},
      {"https://user@releases.example.org/Vellumbird/Desktop/version.json", "address has user info"},
      {"https://releases.example.org@evil.com/Vellumbird/Desktop/version.json", "address has user info"},
      {"https://releases.example.org/Vellumbird/Desktop/ver sion.json",
       "address has characters outside printable ASCII"},
      {"https://releases.example.org/Vellumbird/Desktop/versión.json",
       "address has characters outside printable ASCII"},
      {"https://releases.example.org/Vellumbird/Desktop/\r\nHost: evil",
       "address has characters outside printable ASCII"},
      {"ftp://releases.example.org/Vellumbird/Desktop/version.json", "only http and https addresses are fetched"},
      {"file:///Vellumbird/Desktop/version.json", "only http and https addresses are fetched"},
      {"/Vellumbird/Desktop/version.json", "only http and https addresses are fetched"},
      {"https:///Vellumbird/Desktop/version.json", "address has no host"},
      {"https://releases.example.org:70000/Vellumbird/Desktop/", "address is not valid"},
  };
  const ReleaseScope release = scope();
  for (const auto& row : table) {
    auto checked = release.check(row.address);
    ASSERT_FALSE(checked) << row.address << " was allowed as " << *checked;
    EXPECT_TRUE(checked.error().starts_with(row.reason)) << row.address << ": " << checked.error();
  }
  auto too_long = release.check(std::string(kBase) + std::string(kMaxAddressLength, 'a'));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), "address is longer than 2048 characters");
}

TEST(ReleaseScope, ComparesEffectivePortsOfALoopbackBase) {
  const ReleaseScope release = scope("http://127.0.0.1:8123/Vellumbird/Desktop/");
  EXPECT_TRUE(release.check("http://127.0.0.1:8123/Vellumbird/Desktop/version.json"));
  EXPECT_FALSE(release.check("http://127.0.0.1/Vellumbird/Desktop/version.json"));
  EXPECT_FALSE(release.check("http://127.0.0.1:8124/Vellumbird/Desktop/version.json"));
  EXPECT_FALSE(release.check("http://localhost:8123/Vellumbird/Desktop/version.json"));
  EXPECT_FALSE(release.check("https://127.0.0.1:8123/Vellumbird/Desktop/version.json"));
  // An explicit default port is the same server.
  const ReleaseScope plain = scope("http://example.org/Vellumbird/Desktop/");
  EXPECT_TRUE(plain.check("http://example.org:80/Vellumbird/Desktop/version.json"));
}

TEST(ReleaseScope, RefusesBasesThatCannotScopeAnything) {
  for (std::string_view base :
       {"https://releases.example.org/Vellumbird/Desktop", "ftp://example.org/x/", "https://example.org/a/?q=1",
        "https://example.org/a/#f", "https:///a/", "https://u@example.org/a/", "https://example.org/a/../"}) {
    EXPECT_FALSE(ReleaseScope::create(base)) << base;
  }
  EXPECT_TRUE(ReleaseScope::create("https://example.org/"));
}

}  // namespace
}  // namespace vellumbird
