// HTTP GET under the release server, against a real server on loopback.
#include "host/facilities/release_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "host/testing/files.h"
#include "tests/server/scripted_ai_server.h"

namespace vellumbird {
namespace {

using namespace std::chrono_literals;
using test_server::Framing;
using test_server::Reply;
using test_server::ScriptedAiServer;
using test_server::Write;

Reply plain(int status, std::string body) { return Reply::body(status, std::move(body), "text/plain"); }

// Paths under the release base; any other path answers 404.
test_server::Scenario release_server() {
  test_server::Scenario s;
  const std::string base = "/Vellumbird/Desktop/";
  s.routes[base + "version.json"] = {
      Reply::body(200, R"({"version":"1.0.10","notes":"修复","platforms":{"linux-x86_64":{"filename":"v.deb"}}})")};
  s.routes[base + "nothing.json"] = {plain(404, "not found")};
  // The target is another loopback address, so a client that followed it could not hand back this
  // 302.
  s.routes[base + "moved.json"] = {plain(302, "").header("Location", "http://127.0.0.2:1/elsewhere")};
  // The shift binds tighter than the bitwise or, so this is 1048576 | 1 = 1048577 bytes, one over
  // the default cap.
  s.routes[base + "huge.json"] = {plain(200, std::string(std::size_t{1} << 20 | 1, 'x'))};
  // Sent until the connection closes instead of with a length, so the 1048586 bytes can only be
  // found too many while they arrive.
  Reply unsized = plain(200, std::string((std::size_t{1} << 20) + 10, 'y'));
  unsized.headers.clear();
  s.routes[base + "huge-unsized.json"] = {unsized.framed(Framing::until_close)};
  s.routes[base + "exact.json"] = {plain(200, std::string(std::size_t{1} << 20, 'z'))};
  Reply slow = plain(200, "");
  // The body waits 3 s, ten times the 300 ms limit the time test sets.
  slow.writes = {Write{.bytes = "{}", .delay = 3s}};
  s.routes[base + "slow.json"] = {slow};
  // The literal is split because a hex escape takes every hex digit that follows: "\xfeb" would be
  // one escape, not the byte 0xfe and the letter b.
  s.routes[base + "bytes.json"] = {plain(200,
                                         "a\xff\xfe"
                                         "b")};
  return s;
}

class ReleaseClientTest : public ::testing::Test {
 protected:
  ReleaseClient client(ReleaseLimits limits = {}) {
    auto scope = ReleaseScope::create(base_);
    EXPECT_TRUE(scope) << scope.error();
    return ReleaseClient(std::move(*scope), limits);
  }
  ScriptedAiServer server_{release_server()};
  // Built from server_.url(), so server_ must stay declared above it: members are initialised in
  // declaration order.
  std::string base_ = server_.url() + "/Vellumbird/Desktop/";
};

TEST_F(ReleaseClientTest, FetchesTheManifestWithAGet) {
  auto answer = client().get(base_ + "version.json?t=1700000000000");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, R"({"version":"1.0.10","notes":"修复","platforms":{"linux-x86_64":{"filename":"v.deb"}}})");
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method + " " + requests[0].target + " " + requests[0].version,
            "GET /Vellumbird/Desktop/version.json?t=1700000000000 HTTP/1.1");
}

TEST_F(ReleaseClientTest, HandsBackErrorStatusesAndRedirectsWithoutFollowing) {
  auto missing = client().get(base_ + "nothing.json");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "not found");

  auto moved = client().get(base_ + "moved.json");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved->status, 302);
  EXPECT_EQ(server_.requests().size(), 2u);  // nothing went to the Location
}

TEST_F(ReleaseClientTest, CapsTheBodyAtOneMebibyte) {
  auto exact = client().get(base_ + "exact.json");
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(exact->body.size(), std::size_t{1} << 20);
  for (const char* name : {"huge.json", "huge-unsized.json"}) {
    auto huge = client().get(base_ + name);
    ASSERT_FALSE(huge) << name;
    // The default cap of 1048576 bytes shifted right by 10 gives the 1024 in the text.
    EXPECT_EQ(huge.error(), "the answer is larger than 1024 KiB") << name;
  }
}

TEST_F(ReleaseClientTest, EndsARequestAtTheTimeLimit) {
  const auto start = std::chrono::steady_clock::now();
  auto slow = client(ReleaseLimits{.max_body = 1 << 20, .time_limit = 300ms}).get(base_ + "slow.json");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(slow);
  EXPECT_TRUE(slow.error().starts_with("cannot fetch the address: ")) << slow.error();
  // Less than the server's 3 s delay, so the request ended by its own limit and not because the
  // reply came; the slack over 300 ms leaves room for a slow machine.
  EXPECT_LT(took, 2s);
}

TEST_F(ReleaseClientTest, ReplacesMalformedUtf8InTheBody) {
  auto answer = client().get(base_ + "bytes.json");
  ASSERT_TRUE(answer);
  // 0xff and 0xfe can never occur in UTF-8, so each becomes its own U+FFFD; the letters around
  // them stay.
  EXPECT_EQ(answer->body, "a\uFFFD\uFFFDb");
}

TEST_F(ReleaseClientTest, RefusesAddressesOutsideTheBaseWithoutARequest) {
  const std::string other_port = "http://127.0.0.1:" + std::to_string(server_.port() + 1) + "/Vellumbird/Desktop/x";
  // In order: a sibling of the base folder, a dot segment that climbs out, the same climb with an
  // encoded slash, another port, and a host name in place of the numeric address.
  for (const std::string& address :
       {server_.url() + "/Vellumbird/other.json", server_.url() + "/Vellumbird/Desktop/../secret",
        server_.url() + "/Vellumbird/Desktop/..%2fsecret", other_port,
        "http://localhost:" + std::to_string(server_.port()) + "/Vellumbird/Desktop/version.json"}) {
    auto answer = client().get(address);
    ASSERT_FALSE(answer) << address;
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST(ReleaseBase, IsTheBuildSettingUnderTheDesktopPath) {
  auto scope = ReleaseScope::create(built_release_base());
  ASSERT_TRUE(scope) << scope.error();
  EXPECT_TRUE(built_release_base().ends_with("/Vellumbird/Desktop/"));
  EXPECT_TRUE(scope->check(std::string(built_release_base()) + "version.json"));
}

TEST(ReleaseBase, OnlyARunDrivenByWebDriverTakesTheOverride) {
  const std::string built(built_release_base());
  // With automation false the override loses even when it is set; with automation true, null and
  // empty both fall back to the build's base.
  EXPECT_EQ(release_base_for_run(false, "http://127.0.0.1:9/Vellumbird/Desktop/"), built);
  EXPECT_EQ(release_base_for_run(false, nullptr), built);
  EXPECT_EQ(release_base_for_run(true, nullptr), built);
  EXPECT_EQ(release_base_for_run(true, ""), built);
  EXPECT_EQ(release_base_for_run(true, "http://127.0.0.1:9/Vellumbird/Desktop/"),
            "http://127.0.0.1:9/Vellumbird/Desktop/");
}

// An https server on loopback with a certificate nobody signed (openssl
// s_server): the request must fail on the certificate, never be answered.
TEST(ReleaseBase, TlsCertificatesAreVerified) {
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl is not installed";
  const testing::TempFolder folder("vellumbird-tls");
  const std::string& dir = folder.path();
  const std::string made =
      "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -days 1 "
      "-keyout " +
      dir + "/key.pem -out " + dir + "/cert.pem >/dev/null 2>&1";
  ASSERT_EQ(std::system(made.c_str()), 0);
  // A free port: bind, read it, release it for s_server.
  int port = 0;
  {
    ScriptedAiServer probe;
    port = probe.port();
  }
  // The shell puts s_server in the background and writes its process id to pid, so system()
  // returns at once and the kill below finds the process.
  const std::string serve = "cd " + dir + " && (openssl s_server -quiet -accept 127.0.0.1:" + std::to_string(port) +
                            " -cert cert.pem -key key.pem -www >/dev/null 2>&1 & echo $! > pid)";
  ASSERT_EQ(std::system(serve.c_str()), 0);
  const std::string base = "https://127.0.0.1:" + std::to_string(port) + "/Vellumbird/Desktop/";
  auto scope = ReleaseScope::create(base);
  ASSERT_TRUE(scope);
  ReleaseClient client(std::move(*scope), ReleaseLimits{.max_body = 1 << 20, .time_limit = 5s});
  // A default-constructed expected would hold an empty answer and count as success.
  std::expected<HttpAnswer, std::string> answer = std::unexpected(std::string("not tried"));
  // At most 50 tries 100 ms apart, about 5 s of waiting; only a failed connection is tried again,
  // and any other outcome ends the loop.
  for (int attempt = 0; attempt < 50; ++attempt) {  // until s_server listens
    answer = client.get(base + "version.json");
    if (answer || answer.error().find("Couldn't connect") == std::string::npos) break;
    std::this_thread::sleep_for(100ms);
  }
  // Stops the server before the assertions, since a failing ASSERT leaves the test and would skip
  // the kill.
  std::system(("kill $(cat " + dir + "/pid)").c_str());
  ASSERT_FALSE(answer) << "status " << answer->status;
  // A timeout or a lost connection would also be an error; the word shows that the certificate was
  // the reason.
  EXPECT_NE(answer.error().find("certificate"), std::string::npos) << answer.error();
}

}  // namespace
}  // namespace vellumbird
