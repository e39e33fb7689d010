// One copy per session against real copies: this test binary started again
// as the other copy, on a private session bus.
#include "host/platform/single_instance.h"

#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "host/platform/linux/gobject_ptr.h"
#include "host/testing/main_loop.h"

namespace vellumbird {
namespace {

// Checks the single-instance claim between real processes by starting this same binary again in a
// peer role. A Peer collects the child's output and exit code through callbacks on the main
// context, so the tests wait with spin_until, which lets those callbacks and incoming bus calls
// run. main() branches to run_peer() for a role argument and otherwise runs the tests.
constexpr const char* kTestId = "app.vellumbird.SingleInstanceTest";
// Set by main() before any test runs; Peer starts this path.
std::string self_path;

// This binary as the other copy ("primary" or "second"); its output lines
// and exit code are collected while the main context runs.
struct Peer {
  explicit Peer(const char* role) {
    const char* argv[] = {self_path.c_str(), role, nullptr};
    GError* error = nullptr;
    int out = -1;
    // The child inherits the environment and with it the private bus address. Without
    // DO_NOT_REAP_CHILD GLib would collect the child itself and the watch below could not report
    // its status.
    EXPECT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                         nullptr, &pid, nullptr, &out, nullptr, &error))
        << (error ? error->message : "");
    stdout_.reset(g_unix_input_stream_new(out, TRUE));
    g_child_watch_add(
        pid,
        [](GPid, gint status, gpointer self) {
          // An exit with 3 fails the check and is stored as 3. An end by SIGTERM, raw status 15,
          // has no exit code bits and is stored as 0; either way the value is no longer negative,
          // which marks the child as ended.
          static_cast<Peer*>(self)->exit_code = g_spawn_check_wait_status(status, nullptr) ? 0 : WEXITSTATUS(status);
        },
        this);
    read_more();
  }
  // The child watch holds a raw pointer to this object, so destruction waits until it has fired.
  ~Peer() {
    if (exit_code < 0) kill(pid, SIGTERM);
    testing::spin_until([this] { return exit_code >= 0; });
    g_spawn_close_pid(pid);
  }

  // One read is under way at a time: each callback appends its bytes before the buffer is used
  // again. End of output (0) or an error (-1) ends the chain.
  void read_more() {
    g_input_stream_read_async(
        G_INPUT_STREAM(stdout_.get()), buffer, sizeof buffer, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer self_ptr) {
          auto* self = static_cast<Peer*>(self_ptr);
          const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
          if (n <= 0) return;
          self->output.append(self->buffer, static_cast<std::size_t>(n));
          self->read_more();
        },
        this);
  }

  // Searches all output so far, so a line may arrive in pieces. The newline in the searched text
  // keeps "activated 1\n" from matching "activated 12\n".
  bool said(const char* line) const { return output.find(line) != std::string::npos; }

  GPid pid = 0;
  GObjectPtr<GInputStream> stdout_;
  char buffer[256];
  std::string output;
  int exit_code = -1;
};

// A new bus for each test, so a name claimed in one cannot be found in the next.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_.reset(g_test_dbus_new(G_TEST_DBUS_NONE));
    g_test_dbus_up(bus_.get());  // sets DBUS_SESSION_BUS_ADDRESS for us and the peers
  }
  void TearDown() override { g_test_dbus_down(bus_.get()); }
  GObjectPtr<GTestDBus> bus_;
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsOverToTheRunningCopyWhichIsActivated) {
  Peer primary("primary");
  // The peer must own the name first, or this process could win the claim itself.
  testing::spin_until([&] { return primary.said("primary\n"); });
  ASSERT_TRUE(primary.said("primary\n")) << primary.output;

  int activations = 0;
  auto claim = claim_single_instance(kTestId, [&] { ++activations; });
  ASSERT_TRUE(claim) << claim.error();
  EXPECT_TRUE(claim->handed_over);
  EXPECT_EQ(claim->primary, nullptr);
  testing::spin_until([&] { return primary.said("activated 1\n"); });
  EXPECT_TRUE(primary.said("activated 1\n")) << primary.output;
  // The callback belongs to the copy that stays; the one handing over never runs its own.
  EXPECT_EQ(activations, 0);
}

TEST_F(SingleInstanceTest, TheFirstCopyIsActivatedOncePerLaterLaunchAndEachLaterOneEndsWithZero) {
  int activations = 0;
  {
    auto claim = claim_single_instance(kTestId, [&] { ++activations; });
    ASSERT_TRUE(claim) << claim.error();
    ASSERT_NE(claim->primary, nullptr);
    EXPECT_FALSE(claim->handed_over);
    for (int launch = 1; launch <= 2; ++launch) {
      Peer second("second");
      // The peer's exit and its activation arrive separately and in no fixed order, so both are
      // awaited. Spinning also serves the peer's call, as this process is the primary here.
      testing::spin_until([&] { return second.exit_code >= 0 && activations == launch; });
      EXPECT_EQ(second.exit_code, 0) << second.output;
      EXPECT_TRUE(second.said("handed over\n")) << second.output;
      EXPECT_EQ(activations, launch);
    }
  }
  // Once the first copy is gone, the next launch is the first copy again.
  Peer next("second");
  // The claim left its scope above and gave up the name, so this peer becomes primary and ends
  // with 3.
  testing::spin_until([&] { return next.exit_code >= 0; });
  EXPECT_EQ(next.exit_code, 3) << next.output;
  EXPECT_TRUE(next.said("primary\n")) << next.output;
}

TEST(SingleInstanceWithoutBus, TheClaimFailsSoTheProgramRunsAlone) {
  const std::string saved = g_getenv("DBUS_SESSION_BUS_ADDRESS") ? g_getenv("DBUS_SESSION_BUS_ADDRESS") : "";
  // Nothing listens at this path, so connecting to the bus fails and the claim returns an error.
  g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vellumbird-bus", TRUE);
  auto claim = claim_single_instance(kTestId, [] {});
  EXPECT_FALSE(claim);
  if (saved.empty())
    g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
  else
    g_setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), TRUE);
}

// The other copy: "primary" claims, says so and serves activations until it
// is ended; "second" claims and ends with 0 after handing over, 3 when it
// found itself the first copy.
int run_peer(const std::string& role) {
  int activations = 0;
  auto claim = claim_single_instance(kTestId, [&] {
    std::printf("activated %d\n", ++activations);
    // Standard output is a pipe here and would be buffered; without the flush the waiting test
    // would not see the line while this process lives.
    std::fflush(stdout);
  });
  if (!claim) {
    std::printf("failed %s\n", claim.error().c_str());
    // Differs from 0 and 3, so a failed claim cannot pass for either expected outcome.
    return 2;
  }
  if (claim->handed_over) {
    std::printf("handed over\n");
    return 0;
  }
  std::printf("primary\n");
  std::fflush(stdout);
  if (role == "second") return 3;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // The loop dispatches the session bus, which is how later launches reach the callback.
  g_main_loop_run(loop);  // until SIGTERM
  return 0;
}

}  // namespace
}  // namespace vellumbird

int main(int argc, char** argv) {
  vellumbird::self_path = argv[0];
  // Decided before GoogleTest starts, so a peer never runs the tests and cannot start peers of its
  // own.
  if (argc == 2 && (std::strcmp(argv[1], "primary") == 0 || std::strcmp(argv[1], "second") == 0))
    return vellumbird::run_peer(argv[1]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
