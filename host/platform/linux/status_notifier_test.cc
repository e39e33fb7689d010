// The StatusNotifierItem against a watcher of our own on a private session
// bus, called as a panel calls it.
#include "host/platform/linux/status_notifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/platform/linux/gobject_ptr.h"
#include "host/testing/main_loop.h"
#include "host/testing/private_bus.h"

namespace vellumbird {
namespace {

// Just the one method and one property the tray code uses, so the callbacks below need not check
// which member was asked for.
constexpr const char* kWatcherXml = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  </interface>
</node>)xml";

// A watcher serving from a thread of its own, as the panel's process would;
// it records the items registered with it (by the sender's bus name).
class FakeWatcher {
 public:
  // Returns once the thread has made its name request, so a test that goes on can expect the
  // watcher to be on the bus.
  explicit FakeWatcher(const char* address) {
    std::promise<void> ready;
    thread_ = std::thread([this, address = std::string(address), &ready] {
      // GDBus delivers calls to the context that is the thread's default when an object is
      // registered. Without this push they would go to the main context, and a blocking host() on
      // the test thread could not be answered.
      g_main_context_push_thread_default(context_);
      GObjectPtr<GDBusConnection> bus(testing::connect_to_bus(address.c_str()));
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
      static const GDBusInterfaceVTable vtable{&FakeWatcher::on_call, &FakeWatcher::on_get, nullptr, {}};
      // Exported before the name is requested, so a client that sees the name appear finds the
      // object in place.
      g_dbus_connection_register_object(bus.get(), "/StatusNotifierWatcher", node->interfaces[0], &vtable, this,
                                        nullptr, nullptr);
      g_dbus_node_info_unref(node);
      GVariant* reply = g_dbus_connection_call_sync(
          bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
          nullptr, nullptr);
      if (reply) g_variant_unref(reply);
      ready.set_value();
      g_main_loop_run(loop_);
      // The connection is dropped on the thread that used it, while its context is still the
      // default there.
      bus.reset();
      g_main_context_pop_thread_default(context_);
    });
    ready.get_future().wait();
  }
  ~FakeWatcher() {
    // The thread uses the loop and the context until it ends, so they are released only after the
    // join.
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  // Returns a copy made under the lock, since the watcher's thread may be adding an entry while
  // the test polls.
  std::vector<std::string> registered() {
    std::lock_guard lock(mutex_);
    return registered_;
  }

 private:
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                      GDBusMethodInvocation* invocation, gpointer self_ptr) {
    auto* self = static_cast<FakeWatcher*>(self_ptr);
    const char* service = nullptr;
    // `&s` borrows the text from `parameters`; push_back below makes the copy that outlives the
    // call.
    g_variant_get(parameters, "(&s)", &service);
    {
      // The name is stored before the reply goes out, and the lock is released first so that it
      // isn't held during the bus call.
      std::lock_guard lock(self->mutex_);
      self->registered_.push_back(service);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  // A panel is reported whenever this watcher runs, so host() depends only on the watcher being
  // there.
  static GVariant* on_get(GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer) {
    return g_variant_new_boolean(TRUE);
  }

  GMainContext* context_ = g_main_context_new();
  GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
  std::mutex mutex_;
  std::vector<std::string> registered_;
  std::thread thread_;
};

class StatusNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_bus_.reset(g_test_dbus_new(G_TEST_DBUS_NONE));
    g_test_dbus_up(test_bus_.get());
    // Two connections give two unique names: the item lives on one and the panel's calls come from
    // the other, so they really cross the bus.
    app_bus_.reset(testing::connect_to_bus(address()));
    panel_.reset(testing::connect_to_bus(address()));
    ASSERT_NE(app_bus_, nullptr);
    ASSERT_NE(panel_, nullptr);
  }
  void TearDown() override {
    // Both connections are let go while the bus still runs, and the daemon is stopped last.
    app_bus_.reset();
    panel_.reset();
    g_test_dbus_down(test_bus_.get());
  }
  const char* address() { return g_test_dbus_get_bus_address(test_bus_.get()); }

  // The hooks capture the fixture, so a tray must not outlive it; the tests keep theirs in a
  // local. The icon is 2 by 1 pixels at 4 bytes each, hence 8 bytes, with alpha first.
  std::unique_ptr<Tray> make_tray() {
    TrayPixmap icon{.width = 2, .height = 1, .argb = {255, 1, 2, 3, 255, 4, 5, 6}};
    return create_status_notifier(app_bus_.get(), {{"quit", "退出"}, {"show", "显示/隐藏"}}, icon,
                                  TrayHooks{.on_left_click = [this] { ++left_clicks; },
                                            .on_menu = [this](std::string_view id) { chosen.emplace_back(id); }});
  }

  // Calls the item as the panel does, letting the item's main context serve it.
  GVariant* call(const char* path, const char* interface, const char* method, GVariant* parameters) {
    struct Result {
      GVariant* reply = nullptr;
      bool done = false;
    } result;
    // The item answers from this same thread, so a blocking call would wait for a reply that
    // nothing could send. The call is asynchronous and the loop is run until the callback sets
    // `done`.
    g_dbus_connection_call(
        panel_.get(), g_dbus_connection_get_unique_name(app_bus_.get()), path, interface, method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, 3000, nullptr,
        [](GObject* source, GAsyncResult* async, gpointer data) {
          auto* r = static_cast<Result*>(data);
          // An error reply or a timeout gives null, so callers test the result before they unref
          // it.
          r->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), async, nullptr);
          r->done = true;
        },
        &result);
    testing::spin_until([&] { return result.done; });
    return result.reply;
  }

  // Returns the value out of its variant wrapper with a reference the caller must release, or null
  // if the read failed.
  GVariant* property(const char* interface, const char* name, const char* path = "/StatusNotifierItem") {
    GVariant* reply = call(path, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, name));
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  }

  GObjectPtr<GTestDBus> test_bus_;
  GObjectPtr<GDBusConnection> app_bus_;
  GObjectPtr<GDBusConnection> panel_;
  int left_clicks = 0;
  std::vector<std::string> chosen;
};

TEST_F(StatusNotifierTest, RegistersWithTheWatcherAndAnswersAsAnItemWithItsMenu) {
  FakeWatcher watcher(address());
  auto tray = make_tray();
  // Registration needs the main loop to deliver the name's appearance and then a trip to the other
  // thread, so it is awaited and not tested at once.
  ASSERT_TRUE(testing::spin_until([&] { return !watcher.registered().empty(); }));
  // Comparing the whole list also proves that the item registered once and not twice.
  EXPECT_EQ(watcher.registered(), std::vector<std::string>{g_dbus_connection_get_unique_name(app_bus_.get())});
  EXPECT_EQ(tray->host(), TrayHost::StatusNotifier);

  GVariant* menu = property("org.kde.StatusNotifierItem", "Menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_STREQ(g_variant_get_string(menu, nullptr), "/MenuBar");
  g_variant_unref(menu);
  GVariant* pixmaps = property("org.kde.StatusNotifierItem", "IconPixmap");
  ASSERT_NE(pixmaps, nullptr);
  ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
  gint32 width = 0, height = 0;
  GVariant* bytes = nullptr;
  g_variant_get_child(pixmaps, 0, "(ii@ay)", &width, &height, &bytes);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 1);
  // 2 by 1 pixels at 4 bytes each.
  EXPECT_EQ(g_variant_n_children(bytes), 8u);
  g_variant_unref(bytes);
  g_variant_unref(pixmaps);

  // The menu as a panel draws it: the two entries, in order.
  GVariant* layout = call("/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                          g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  ASSERT_NE(layout, nullptr);
  // The reply is (revision, root), and the root is (id, properties, children), so the entries sit
  // at index 1 and then index 2.
  GVariant* root = g_variant_get_child_value(layout, 1);
  GVariant* children = g_variant_get_child_value(root, 2);
  std::vector<std::string> labels;
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    // Each child is wrapped in a variant of its own and has to be unwrapped before its properties
    // can be read.
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    g_variant_unref(boxed);
    GVariant* props = g_variant_get_child_value(child, 1);
    const char* label = nullptr;
    // The label is borrowed from `props`, so it is copied into the list before `props` is
    // released.
    if (g_variant_lookup(props, "label", "&s", &label)) labels.emplace_back(label);
    g_variant_unref(props);
    g_variant_unref(child);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"退出", "显示/隐藏"}));
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(layout);

  // A left click, then the menu's second entry, then an unknown one.
  GVariant* reply =
      call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", g_variant_new("(ii)", 10, 10));
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);
  EXPECT_EQ(left_clicks, 1);
  // Id 2 maps to the second item, "show". Id 7 lies beyond the two entries and must reach no hook.
  for (gint32 id : {2, 7}) {
    reply = call("/MenuBar", "com.canonical.dbusmenu", "Event",
                 g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
    if (reply) g_variant_unref(reply);
  }
  // A known id with another event name: it must not choose "quit".
  reply = call("/MenuBar", "com.canonical.dbusmenu", "Event",
               g_variant_new("(isvu)", 1, "hovered", g_variant_new_int32(0), 0u));
  if (reply) g_variant_unref(reply);
  // One entry from three events: the unknown id and the hover left no trace.
  EXPECT_EQ(chosen, std::vector<std::string>{"show"});
  EXPECT_EQ(left_clicks, 1);
}

TEST_F(StatusNotifierTest, WithoutAWatcherNoOneShowsTheIconUntilOneAppears) {
  auto tray = make_tray();
  // Gives the loop time to report that the name has no owner, so the next check sees a settled
  // state and not just the initial one.
  testing::run_for(std::chrono::milliseconds(200));
  EXPECT_EQ(tray->host(), TrayHost::Nobody);
  FakeWatcher watcher(address());
  // The tray is the same one as before, so this shows that it registers by itself when the name
  // appears.
  ASSERT_TRUE(testing::spin_until([&] { return !watcher.registered().empty(); }));
  EXPECT_EQ(tray->host(), TrayHost::StatusNotifier);
}

}  // namespace
}  // namespace vellumbird
