// The portal watcher against a portal of our own on a private session bus.
#include "host/platform/linux/color_scheme_portal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "host/platform/linux/gobject_ptr.h"
#include "host/testing/main_loop.h"
#include "host/testing/private_bus.h"

namespace vellumbird {
namespace {

constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
  </interface>
</node>)";

// A desktop portal that answers Read with `scheme` (wrapped twice, as the
// real one does) and can announce changes.
class FakePortal {
 public:
  // The object is registered before the name is requested, so whoever can address the portal by
  // name also finds its Read method.
  FakePortal(const char* address, guint32 scheme) : scheme_(scheme) {
    GError* error = nullptr;
    bus_.reset(testing::connect_to_bus(address, &error));
    EXPECT_NE(bus_, nullptr) << (error ? error->message : "");
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable{&FakePortal::on_call, nullptr, nullptr, {}};
    // Calls to on_call are dispatched by the main context of this thread, so Read is answered only
    // while a test runs the loop. `this` is the callback's data, hence the unregistering in the
    // destructor.
    registration_ = g_dbus_connection_register_object(bus_.get(), "/org/freedesktop/portal/desktop",
                                                      node->interfaces[0], &vtable, this, nullptr, nullptr);
    // The registration holds its own reference to the interface description, so the parsed node
    // can go.
    g_dbus_node_info_unref(node);
    // The call blocks until the bus replies, so a watcher created after this constructor finds the
    // name taken.
    GVariant* reply =
        g_dbus_connection_call_sync(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    EXPECT_NE(reply, nullptr);
    if (reply) g_variant_unref(reply);
  }
  ~FakePortal() { g_dbus_connection_unregister_object(bus_.get(), registration_); }

  // The value is wrapped once here, and the watcher's g_variant_get removes that layer, so
  // unwrap_scheme receives the bare number.
  void announce(const char* ns, const char* key, guint32 scheme) {
    g_dbus_connection_emit_signal(bus_.get(), nullptr, "/org/freedesktop/portal/desktop",
                                  "org.freedesktop.portal.Settings", "SettingChanged",
                                  g_variant_new("(ssv)", ns, key, g_variant_new_uint32(scheme)), nullptr);
    // Emitting only queues the message; the flush sends it out before the test goes on.
    g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
  }

  int reads = 0;

 private:
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                      GDBusMethodInvocation* invocation, gpointer self) {
    auto* portal = static_cast<FakePortal*>(self);
    ++portal->reads;
    // "(v)" adds one variant around the one made here, so unwrap_scheme has to loop twice to reach
    // the number.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(portal->scheme_))));
  }

  guint32 scheme_;
  GObjectPtr<GDBusConnection> bus_;
  guint registration_ = 0;
};

class ColorSchemePortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_bus_.reset(g_test_dbus_new(G_TEST_DBUS_NONE));
    g_test_dbus_up(test_bus_.get());
    GError* error = nullptr;
    client_.reset(testing::connect_to_bus(g_test_dbus_get_bus_address(test_bus_.get()), &error));
    ASSERT_NE(client_, nullptr) << (error ? error->message : "");
  }
  // The client's reference is dropped while the daemon still runs, not after its bus has gone.
  void TearDown() override {
    client_.reset();
    g_test_dbus_down(test_bus_.get());
  }

  const char* address() { return g_test_dbus_get_bus_address(test_bus_.get()); }

  // Runs the default main context until `seen` has `count` entries or the time is up.
  void run_until(std::size_t count, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    testing::spin_until([&] { return seen.size() >= count; }, limit);
  }

  ColorSchemePortal::Listener record() {
    // The listener writes into the fixture, which outlives the watchers because they are locals of
    // the test bodies.
    return [this](ColorScheme scheme) { seen.push_back(scheme); };
  }

  GObjectPtr<GTestDBus> test_bus_;
  GObjectPtr<GDBusConnection> client_;
  std::vector<ColorScheme> seen;
};

TEST(ColorSchemeFromPortal, KnownValuesAndTheRest) {
  EXPECT_EQ(color_scheme_from_portal(0), ColorScheme::NoPreference);
  EXPECT_EQ(color_scheme_from_portal(1), ColorScheme::PreferDark);
  EXPECT_EQ(color_scheme_from_portal(2), ColorScheme::PreferLight);
  EXPECT_EQ(color_scheme_from_portal(7), ColorScheme::NoPreference);
}

TEST_F(ColorSchemePortalTest, ReportsTheStoredPreferenceThenEveryChangeOfItsKeyOnly) {
  FakePortal portal(address(), 1);
  ColorSchemePortal watcher(client_.get(), record());
  run_until(1);
  ASSERT_EQ(seen, std::vector{ColorScheme::PreferDark});
  EXPECT_EQ(portal.reads, 1);

  // The first announcement has the wrong key, the second the wrong namespace, and both carry 2. If
  // either were reported, an extra PreferLight would stand where NoPreference is expected, and the
  // final comparison would fail.
  portal.announce("org.freedesktop.appearance", "accent-color", 2);
  portal.announce("org.gnome.desktop.interface", "color-scheme", 2);
  portal.announce("org.freedesktop.appearance", "color-scheme", 2);
  run_until(2);
  portal.announce("org.freedesktop.appearance", "color-scheme", 0);
  run_until(3);
  EXPECT_EQ(seen, (std::vector{ColorScheme::PreferDark, ColorScheme::PreferLight, ColorScheme::NoPreference}));
}

// Nobody owns the portal's name, so Read ends in an error and on_read returns without calling the
// listener.
TEST_F(ColorSchemePortalTest, WithoutAPortalNothingIsReported) {
  ColorSchemePortal watcher(client_.get(), record());
  // The count is never reached when the watcher behaves, so this wait lasts its full limit; hence
  // the shorter one.
  run_until(1, std::chrono::milliseconds(500));
  EXPECT_TRUE(seen.empty());
}

// The watcher lives only inside the braces, and the loop does not run there, so its read is still
// pending when the destructor cancels it.
TEST_F(ColorSchemePortalTest, AWatcherDestroyedBeforeTheAnswerReportsNothing) {
  FakePortal portal(address(), 1);
  { ColorSchemePortal watcher(client_.get(), record()); }
  // Running the loop now delivers the cancelled read to on_read, which frees its share of the
  // state and must not reach the listener.
  run_until(1, std::chrono::milliseconds(500));
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace vellumbird
