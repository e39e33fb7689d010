// The portal shortcut against a GlobalShortcuts portal of our own on a
// private session bus.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/platform/linux/global_shortcut_linux.h"
#include "host/platform/linux/gobject_ptr.h"
#include "host/testing/main_loop.h"
#include "host/testing/private_bus.h"

namespace vellumbird {
namespace {

// Runs the shortcut against a small portal that lives on its own thread and its own connection to
// a private bus. The portal answers the calls as a desktop would and records the sessions opened,
// the sessions closed and the triggers asked for. Each test drives the client from the test
// thread, waits until the hooks have recorded enough, then compares both sides. The recorded
// vectors are shared between the threads and are read through read() under the mutex, while the
// hook results stay on the test thread.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
  </interface>
</node>)xml";

// Answers CreateSession with a session, and BindShortcuts with `bind_code`
// and, when that is 0, the shortcuts it was given described by `trigger`.
class FakeShortcutsPortal {
 public:
  // The portal serves from a thread of its own, as a separate process would,
  // so the shortcut's blocking probe can be answered.
  explicit FakeShortcutsPortal(const char* address) {
    // Captured by reference although it lives on this stack, which holds because the constructor
    // waits for set_value before it returns.
    std::promise<void> ready;
    thread_ = std::thread([this, address = std::string(address), &ready] {
      // GDBus delivers method calls to the context that is the thread default at registration, so
      // this must come before the objects are registered.
      g_main_context_push_thread_default(context_);
      bus_.reset(testing::connect_to_bus(address.c_str()));
      node_ = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
      static const GDBusInterfaceVTable vtable{
          &FakeShortcutsPortal::on_call, &FakeShortcutsPortal::on_get, nullptr, {}};
      // The object is in place before the bus name is requested, so a client that finds the name
      // also finds the interface. Index 0 is GlobalShortcuts and index 1 is Session, in the order
      // of the XML.
      g_dbus_connection_register_object(bus_.get(), "/org/freedesktop/portal/desktop", node_->interfaces[0], &vtable,
                                        this, nullptr, nullptr);
      GVariant* reply = g_dbus_connection_call_sync(
          bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
          -1, nullptr, nullptr);
      if (reply) g_variant_unref(reply);
      // Released only after the name request has been answered, so a test may probe as soon as the
      // constructor returns.
      ready.set_value();
      g_main_loop_run(loop_);
      bus_.reset();
      g_dbus_node_info_unref(node_);
      g_main_context_pop_thread_default(context_);
    });
    ready.get_future().wait();
  }
  ~FakeShortcutsPortal() {
    g_main_loop_quit(loop_);
    // The thread uses the loop and the context until it ends, so it is joined before either is
    // released.
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  // Takes the field by reference and returns a copy, so the copying itself happens under the lock.
  template <class T>
  T read(const T& field) {
    std::lock_guard lock(mutex_);
    return field;
  }

  void press(const std::string& session, const char* id) {
    // Broadcast without a destination, so the client's own filtering by session and id is what
    // gets tested. The null stands for an empty options dictionary.
    g_dbus_connection_emit_signal(bus_.get(), nullptr, "/org/freedesktop/portal/desktop",
                                  "org.freedesktop.portal.GlobalShortcuts", "Activated",
                                  g_variant_new("(osta{sv})", session.c_str(), id, guint64{1}, nullptr), nullptr);
    // Pushes the signal out before returning, so successive presses leave in the order of the
    // calls.
    g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
  }

  // Atomic because the test thread sets it while the portal thread reads it.
  std::atomic<guint32> bind_code = 0;
  const std::string trigger = "Press Alt+S";
  std::vector<std::string> sessions;   // created, in order
  std::vector<std::string> closed;     // closed, in order
  std::vector<std::string> preferred;  // the preferred triggers asked, in order

 private:
  // Sent to the caller alone. The floating results are taken over by the new tuple, so callers do
  // not release them.
  void respond(const char* sender, const std::string& request, guint32 code, GVariant* results) {
    g_dbus_connection_emit_signal(bus_.get(), sender, request.c_str(), "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(u@a{sv})", code, results), nullptr);
  }

  // Must derive the same path as the client, or the Response would go unheard. The sender ":1.5"
  // loses its colon and becomes 1_5.
  static std::string request_path(const char* sender, GVariant* options) {
    std::string name = sender + 1;
    for (char& c : name)
      if (c == '.') c = '_';
    const char* token = "";
    g_variant_lookup(options, "handle_token", "&s", &token);
    return "/org/freedesktop/portal/desktop/request/" + name + "/" + token;
  }

  // Serves the probe, which needs a reply but does not look at the number.
  static GVariant* on_get(GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer) {
    return g_variant_new_uint32(1);
  }

  // Handles the portal object and every session object alike, telling them apart by method name.
  // It runs on the portal thread.
  static void on_call(GDBusConnection*, const char* sender, const char*, const char*, const char* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self_ptr) {
    auto* self = static_cast<FakeShortcutsPortal*>(self_ptr);
    if (g_strcmp0(method, "Close") == 0) {
      std::lock_guard lock(self->mutex_);
      // Close has no arguments; the object path it was called on names the session.
      self->closed.push_back(g_dbus_method_invocation_get_object_path(invocation));
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    if (g_strcmp0(method, "CreateSession") == 0) {
      GVariant* options = g_variant_get_child_value(parameters, 0);
      const std::string request = request_path(sender, options);
      const char* token = "";
      g_variant_lookup(options, "session_handle_token", "&s", &token);
      std::string name = sender + 1;
      for (char& c : name)
        if (c == '.') c = '_';
      const std::string session = "/org/freedesktop/portal/desktop/session/" + name + "/" + token;
      static const GDBusInterfaceVTable vtable{&FakeShortcutsPortal::on_call, nullptr, nullptr, {}};
      // Registered before the client learns the path, so a Close sent right after the answer finds
      // its object.
      g_dbus_connection_register_object(self->bus_.get(), session.c_str(), self->node_->interfaces[1], &vtable, self,
                                        nullptr, nullptr);
      {
        std::lock_guard lock(self->mutex_);
        self->sessions.push_back(session);
      }
      // The method reply goes out before the Response signal, and one connection keeps that order.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
      GVariantDict results;
      g_variant_dict_init(&results, nullptr);
      g_variant_dict_insert(&results, "session_handle", "s", session.c_str());
      self->respond(sender, request, 0, g_variant_dict_end(&results));
      g_variant_unref(options);
      return;
    }
    // BindShortcuts
    const char* session = nullptr;
    GVariant* shortcuts = nullptr;
    GVariant* options = nullptr;
    // The @ values are new references, released at the end, while the & strings point into the
    // parameters.
    g_variant_get(parameters, "(&o@a(sa{sv})&s@a{sv})", &session, &shortcuts, nullptr, &options);
    const std::string request = request_path(sender, options);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
    GVariantBuilder bound;
    g_variant_builder_init(&bound, G_VARIANT_TYPE("a(sa{sv})"));
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts);
    const char* id = nullptr;
    GVariant* properties = nullptr;
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
      const char* wanted = "";
      g_variant_lookup(properties, "preferred_trigger", "&s", &wanted);
      {
        std::lock_guard lock(self->mutex_);
        // Copied into the vector before the properties it points into are released.
        self->preferred.push_back(wanted);
      }
      GVariantDict described;
      g_variant_dict_init(&described, nullptr);
      g_variant_dict_insert(&described, "trigger_description", "s", self->trigger.c_str());
      g_variant_builder_add(&bound, "(s@a{sv})", id, g_variant_dict_end(&described));
      g_variant_unref(properties);
    }
    GVariantDict results;
    g_variant_dict_init(&results, nullptr);
    // The shortcuts go out only with code 0. Otherwise the builder is cleared, since one that is
    // never ended would keep its memory.
    if (self->bind_code == 0)
      g_variant_dict_insert_value(&results, "shortcuts", g_variant_builder_end(&bound));
    else
      g_variant_builder_clear(&bound);
    self->respond(sender, request, self->bind_code, g_variant_dict_end(&results));
    g_variant_unref(shortcuts);
    g_variant_unref(options);
  }

  // A context of its own keeps the portal's work off the default context, where the client's
  // callbacks run.
  GMainContext* context_ = g_main_context_new();
  GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
  std::mutex mutex_;  // guards the recorded vectors
  // Started in the constructor body, once the members declared after it exist, because the thread
  // uses them.
  std::thread thread_;
  GObjectPtr<GDBusConnection> bus_;
  GDBusNodeInfo* node_ = nullptr;
};

// Gives each test a bus daemon of its own, so no portal name or session carries over. A test's
// portal and shortcut are locals and are gone before TearDown stops the daemon.
class PortalShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_bus_.reset(g_test_dbus_new(G_TEST_DBUS_NONE));
    g_test_dbus_up(test_bus_.get());
    client_.reset(testing::connect_to_bus(address()));
    ASSERT_NE(client_, nullptr);
  }
  void TearDown() override {
    client_.reset();
    g_test_dbus_down(test_bus_.get());
  }
  const char* address() { return g_test_dbus_get_bus_address(test_bus_.get()); }

  // The hooks keep a pointer to the fixture, which outlives the shortcuts made in the tests. Each
  // report is appended, so the vector shows how many there were as well as their order.
  ShortcutHooks record() {
    return {.on_press = [this] { ++presses; }, .on_status = [this](const ShortcutStatus& s) { statuses.push_back(s); }};
  }

  GObjectPtr<GTestDBus> test_bus_;
  GObjectPtr<GDBusConnection> client_;
  int presses = 0;
  std::vector<ShortcutStatus> statuses;
};

TEST_F(PortalShortcutTest, BindsThePreferredTriggerAndPressesOnlyForItsOwnSessionAndId) {
  FakeShortcutsPortal portal(address());
  EXPECT_TRUE(portal_has_global_shortcuts(client_.get(), 2000));
  auto shortcut = bind_portal_shortcut(client_.get(), kDefaultAccelerator, record());
  // Nothing has been dispatched yet, so the answer cannot have arrived.
  EXPECT_EQ(shortcut->status().state, ShortcutState::Pending);
  EXPECT_EQ(shortcut->status().route, ShortcutRoute::Portal);
  testing::spin_until([&] { return !statuses.empty(); });
  // The initial pending state is visible through status() but is not reported, which leaves one
  // report.
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].state, ShortcutState::Active) << statuses[0].detail;
  EXPECT_EQ(statuses[0].accelerator, "Press Alt+S");  // as the desktop describes it
  EXPECT_EQ(portal.read(portal.preferred), std::vector<std::string>{"ALT+s"});
  const auto sessions = portal.read(portal.sessions);
  ASSERT_EQ(sessions.size(), 1u);

  // Two presses that count surround two that must not: one with a foreign id, one with a foreign
  // session. As signals arrive in order, both strays have been handled by the time the count
  // reaches 2.
  portal.press(sessions[0], "toggle-window");
  portal.press(sessions[0], "another-id");
  portal.press("/org/freedesktop/portal/desktop/session/other/x", "toggle-window");
  portal.press(sessions[0], "toggle-window");
  testing::spin_until([&] { return presses >= 2; });
  // Leaves time for an unexpected extra press to show up before the exact count is checked.
  testing::run_for(std::chrono::milliseconds(200));
  EXPECT_EQ(presses, 2);
}

TEST_F(PortalShortcutTest, ARebindClosesTheOldSessionAndIgnoresItsPresses) {
  FakeShortcutsPortal portal(address());
  auto shortcut = bind_portal_shortcut(client_.get(), kDefaultAccelerator, record());
  testing::spin_until([&] { return !statuses.empty(); });
  shortcut->rebind(*parse_accelerator("Ctrl+Alt+T"));
  // Three reports in all: active from the first binding, pending from inside rebind, and active
  // from the second.
  testing::spin_until([&] { return statuses.size() >= 3; });  // pending, then active again
  ASSERT_EQ(statuses.size(), 3u);
  EXPECT_EQ(statuses[1].state, ShortcutState::Pending);
  EXPECT_EQ(statuses[1].accelerator, "Ctrl+Alt+T");
  EXPECT_EQ(statuses[2].state, ShortcutState::Active);
  EXPECT_EQ(portal.read(portal.preferred), (std::vector<std::string>{"ALT+s", "CTRL+ALT+t"}));
  const auto sessions = portal.read(portal.sessions);
  ASSERT_EQ(sessions.size(), 2u);
  // Close is sent without waiting for a reply, so the portal thread may record it later than the
  // new binding.
  testing::spin_until([&] { return !portal.read(portal.closed).empty(); });
  EXPECT_EQ(portal.read(portal.closed), std::vector<std::string>{sessions[0]});

  // The old session's press goes first. Were it counted, the wait would end on it and the second
  // press would raise the count to 2 during the extra 200 ms.
  portal.press(sessions[0], "toggle-window");
  portal.press(sessions[1], "toggle-window");
  testing::spin_until([&] { return presses >= 1; });
  testing::run_for(std::chrono::milliseconds(200));
  EXPECT_EQ(presses, 1);
}

TEST_F(PortalShortcutTest, ADesktopThatGrantsNothingLeavesTheShortcutUnavailable) {
  FakeShortcutsPortal portal(address());
  // Set before the shortcut exists, so the bind request is sure to see it. The session still opens
  // with code 0, and the failure comes from the second step.
  portal.bind_code = 1;  // the user dismissed the desktop's dialog
  auto shortcut = bind_portal_shortcut(client_.get(), kDefaultAccelerator, record());
  testing::spin_until([&] { return !statuses.empty(); });
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].state, ShortcutState::Unavailable);
  EXPECT_FALSE(statuses[0].detail.empty());
  EXPECT_EQ(shortcut->status().state, ShortcutState::Unavailable);
}

// With no owner for the portal's name, CreateSession itself fails. The status therefore comes from
// the call's error path and not from a Response signal.
TEST_F(PortalShortcutTest, WithoutAPortalTheProbeSaysNoAndABindingEndsUnavailable) {
  EXPECT_FALSE(portal_has_global_shortcuts(client_.get(), 2000));
  auto shortcut = bind_portal_shortcut(client_.get(), kDefaultAccelerator, record());
  testing::spin_until([&] { return !statuses.empty(); });
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].state, ShortcutState::Unavailable);
}

TEST_F(PortalShortcutTest, AShortcutDestroyedBeforeTheAnswerReportsNothing) {
  FakeShortcutsPortal portal(address());
  { auto shortcut = bind_portal_shortcut(client_.get(), kDefaultAccelerator, record()); }
  // The shortcut is gone before the main context has run, with its CreateSession already issued.
  // The wait gives the portal time to answer, and that answer must reach no hook.
  testing::run_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(statuses.empty());
  EXPECT_EQ(presses, 0);
}

}  // namespace
}  // namespace vellumbird
