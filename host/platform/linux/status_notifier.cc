/*
 * Exports an icon and a flat menu as two D-Bus objects, then announces the connection to whichever
 * watcher owns the well-known name. The objects are exported before the name is watched, so a
 * watcher can query the item as soon as it hears of it. Method calls go through one dispatcher and
 * property reads through one getter, both finding the instance by the user-data pointer. Menu ids
 * on the wire are list positions plus one, with 0 for the root, and are mapped back to the items'
 * own ids before a hook runs.
 */
#include "host/platform/linux/status_notifier.h"

#include <unistd.h>

#include <string>

#include "host/platform/linux/gobject_ptr.h"

namespace vellumbird {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";

// The order of the two interfaces matters, as the constructor picks them by index: item first,
// menu second. GDBus checks calls against these declarations before the callbacks run, so on_call
// can unpack arguments with fixed format strings.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <method name="Activate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="ContextMenu"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Scroll"><arg type="i" direction="in"/><arg type="s" direction="in"/></method>
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <method name="GetLayout">
      <arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="as" direction="in"/>
      <arg type="u" direction="out"/><arg type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" direction="in"/><arg type="as" direction="in"/><arg type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="in"/><arg type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" direction="in"/><arg type="ai" direction="out"/>
    </method>
    <method name="AboutToShow"><arg type="i" direction="in"/><arg type="b" direction="out"/></method>
    <method name="AboutToShowGroup">
      <arg type="ai" direction="in"/><arg type="ai" direction="out"/><arg type="ai" direction="out"/>
    </method>
    <signal name="LayoutUpdated"><arg type="u"/><arg type="i"/></signal>
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
  </interface>
</node>)xml";

class StatusNotifier final : public Tray {
 public:
  // Takes its own reference on `bus`, so the caller may drop its one afterwards. `this` is handed
  // out as callback data, so the object has to stay at one address until the destructor has
  // withdrawn it.
  StatusNotifier(GDBusConnection* bus, const std::vector<TrayMenuItem>& items, TrayPixmap icon, TrayHooks hooks)
      : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), items_(items), icon_(std::move(icon)), hooks_(std::move(hooks)) {
    node_ = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    // One table serves both objects, so on_call tells methods apart by name and on_get has to look
    // at the interface. The null third entry means there is no property setter.
    static const GDBusInterfaceVTable vtable{&StatusNotifier::on_call, &StatusNotifier::on_get, nullptr, {}};
    item_registration_ =
        g_dbus_connection_register_object(bus, kItemPath, node_->interfaces[0], &vtable, this, nullptr, nullptr);
    menu_registration_ =
        g_dbus_connection_register_object(bus, kMenuPath, node_->interfaces[1], &vtable, this, nullptr, nullptr);
    // Registered by our unique name: one process, one item, no name to own.
    watch_ = g_bus_watch_name_on_connection(bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                            &StatusNotifier::on_watcher_appeared, &StatusNotifier::on_watcher_vanished,
                                            this, nullptr);
  }

  ~StatusNotifier() override {
    // The callbacks hold a plain pointer to this object, so the watch and both exports are
    // withdrawn before any member goes away. bus_ is released after this body.
    g_bus_unwatch_name(watch_);
    g_dbus_connection_unregister_object(bus_.get(), item_registration_);
    g_dbus_connection_unregister_object(bus_.get(), menu_registration_);
    g_dbus_node_info_unref(node_);
  }

  TrayHost host() const override {
    // The flag is tested first, so without a watcher no call goes out. With one, this blocks for a
    // bus round trip of up to a second.
    return watcher_present_ && status_notifier_host_present(bus_.get()) ? TrayHost::StatusNotifier : TrayHost::Nobody;
  }

  // Matches by id and copies labels only; an id that is not in the menu is ignored. Order and
  // count stay the same, so wire ids a host already holds keep pointing at the same entries.
  void relabel(const std::vector<TrayMenuItem>& items) override {
    for (auto& mine : items_)
      for (const auto& item : items)
        if (item.id == mine.id) mine.label = item.label;
    // A new revision tells the host showing the menu to ask for it again.
    ++revision_;
    // The 0 names the root as the changed parent, which covers the whole menu. The first relabel
    // sends revision 2, since the count starts at 1.
    g_dbus_connection_emit_signal(bus_.get(), nullptr, kMenuPath, "com.canonical.dbusmenu", "LayoutUpdated",
                                  g_variant_new("(ui)", revision_, 0), nullptr);
  }

 private:
  static void on_watcher_appeared(GDBusConnection* bus, const char*, const char*, gpointer self_ptr) {
    auto* self = static_cast<StatusNotifier*>(self_ptr);
    self->watcher_present_ = true;
    // No callback is passed, so nothing waits for the answer. The unique name tells the watcher
    // which connection carries the item.
    g_dbus_connection_call(bus, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", g_dbus_connection_get_unique_name(bus)), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }
  static void on_watcher_vanished(GDBusConnection*, const char*, gpointer self_ptr) {
    static_cast<StatusNotifier*>(self_ptr)->watcher_present_ = false;
  }

  // Builds the (id, properties, children) triple of one node. The result is a floating reference:
  // callers pass it into another variant, which takes it over, or sink it themselves. The id must
  // have passed known(), as the index below is unchecked.
  GVariant* menu_item(int id) const {
    GVariantDict props;
    g_variant_dict_init(&props, nullptr);
    if (id == 0) {
      g_variant_dict_insert(&props, "children-display", "s", "submenu");
      GVariantBuilder children;
      g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
      // Position 0 becomes id 1, since 0 is the root. The recursion ends one level down, because
      // entries have no children.
      for (std::size_t i = 0; i < items_.size(); ++i)
        g_variant_builder_add(&children, "v", menu_item(static_cast<int>(i) + 1));
      return g_variant_new("(i@a{sv}av)", 0, g_variant_dict_end(&props), &children);
    }
    g_variant_dict_insert(&props, "label", "s", items_[static_cast<std::size_t>(id - 1)].label.c_str());
    g_variant_dict_insert(&props, "enabled", "b", TRUE);
    g_variant_dict_insert(&props, "visible", "b", TRUE);
    // A leaf still needs a children array to match the type (ia{sv}av), so it gets an empty one.
    return g_variant_new("(i@a{sv}@av)", id, g_variant_dict_end(&props),
                         g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0));
  }

  // The upper bound is inclusive because ids are shifted by one: with two items, 0, 1 and 2 are
  // known and 3 is not. The root passes too, so code that indexes items_ has to rule out 0 itself.
  bool known(int id) const { return id >= 0 && static_cast<std::size_t>(id) <= items_.size(); }

  void menu_event(int id, const char* event) {
    // Other events, the root and unknown ids are dropped here. So is an unset hook, as calling an
    // empty std::function throws.
    if (g_strcmp0(event, "clicked") != 0 || id < 1 || !known(id) || !hooks_.on_menu) return;
    hooks_.on_menu(items_[static_cast<std::size_t>(id - 1)].id);
  }

  // Each path answers `invocation` exactly once, hence the return in every branch. Answering gives
  // up ownership of it, so it must not be touched afterwards.
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
                      GDBusMethodInvocation* invocation, gpointer self_ptr) {
    auto* self = static_cast<StatusNotifier*>(self_ptr);
    const std::string name = method;
    if (name == "Activate") {
      if (self->hooks_.on_left_click) self->hooks_.on_left_click();
      return g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    // Accepted without effect, so a host that sends them gets an empty reply and not an error.
    if (name == "SecondaryActivate" || name == "ContextMenu" || name == "Scroll")
      return g_dbus_method_invocation_return_value(invocation, nullptr);
    if (name == "GetLayout") {
      gint32 parent = 0;
      // Depth and property names are unpacked into null and so ignored: the reply carries
      // everything under `parent`.
      g_variant_get(parameters, "(iias)", &parent, nullptr, nullptr);
      if (!self->known(parent))
        return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                     "no such item");
      return g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(u@(ia{sv}av))", self->revision_, self->menu_item(parent)));
    }
    if (name == "GetGroupProperties") {
      GVariantBuilder out;
      g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
      GVariantIter* ids = nullptr;
      g_variant_get(parameters, "(aias)", &ids, nullptr);
      gint32 id = 0;
      while (g_variant_iter_next(ids, "i", &id)) {
        if (!self->known(id)) continue;
        // Only child 1, the properties, is passed on, so nothing else would consume the floating
        // triple. It is sunk into a real reference and released once the builder holds its own on
        // the properties.
        GVariant* item = g_variant_ref_sink(self->menu_item(id));
        GVariant* props = g_variant_get_child_value(item, 1);
        g_variant_builder_add(&out, "(i@a{sv})", id, props);
        g_variant_unref(props);
        g_variant_unref(item);
      }
      g_variant_iter_free(ids);
      return g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
    }
    if (name == "GetProperty") {
      gint32 id = 0;
      const char* property = nullptr;
      g_variant_get(parameters, "(i&s)", &id, &property);
      // The id must be at least 1 because the root has no label to return.
      if (id >= 1 && self->known(id) && g_strcmp0(property, "label") == 0)
        return g_dbus_method_invocation_return_value(
            invocation,
            g_variant_new("(v)", g_variant_new_string(self->items_[static_cast<std::size_t>(id - 1)].label.c_str())));
      return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                   "no such property");
    }
    if (name == "Event") {
      gint32 id = 0;
      const char* event = nullptr;
      g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
      self->menu_event(id, event);
      return g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    if (name == "EventGroup") {
      GVariantIter* events = nullptr;
      g_variant_get(parameters, "(a(isvu))", &events);
      gint32 id = 0;
      const char* event = nullptr;
      GVariantBuilder missing;
      g_variant_builder_init(&missing, G_VARIANT_TYPE("ai"));
      // Unknown ids don't stop the batch but are listed in the reply. With two items and clicks on
      // 2 and 7, the second item's hook runs and the reply holds 7.
      while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
        if (self->known(id))
          self->menu_event(id, event);
        else
          g_variant_builder_add(&missing, "i", id);
      }
      g_variant_iter_free(events);
      return g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &missing));
    }
    // False says the menu needs no refresh before it is shown: relabel() already announces label
    // changes.
    if (name == "AboutToShow") return g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    if (name == "AboutToShowGroup")
      return g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                    g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "unknown method");
  }

  static GVariant* on_get(GDBusConnection*, const char*, const char*, const char* interface, const char* property,
                          GError**, gpointer self_ptr) {
    auto* self = static_cast<StatusNotifier*>(self_ptr);
    const std::string name = property;
    // Both interfaces declare a Status property with different values, so the interface has to be
    // settled before the name.
    if (g_strcmp0(interface, "com.canonical.dbusmenu") == 0) {
      if (name == "Version") return g_variant_new_uint32(3);
      if (name == "TextDirection") return g_variant_new_string("ltr");
      if (name == "Status") return g_variant_new_string("normal");
      return g_variant_new_strv(nullptr, 0);  // IconThemePath
    }
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string("vellumbird");
    if (name == "Title") return g_variant_new_string("Vellumbird");
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "IconName") return g_variant_new_string("");
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(kMenuPath);
    // IconPixmap
    GVariantBuilder pixmaps;
    // GDBus asks only for declared properties, so IconPixmap is all that remains. Without pixels
    // the array is empty but keeps its type.
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    if (!self->icon_.argb.empty()) {
      // The bytes are copied into the variant, so icon_ stays intact for the next read.
      GVariant* bytes =
          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, self->icon_.argb.data(), self->icon_.argb.size(), 1);
      g_variant_builder_add(&pixmaps, "(ii@ay)", self->icon_.width, self->icon_.height, bytes);
    }
    return g_variant_builder_end(&pixmaps);
  }

  GObjectPtr<GDBusConnection> bus_;
  std::vector<TrayMenuItem> items_;
  TrayPixmap icon_;
  TrayHooks hooks_;
  GDBusNodeInfo* node_ = nullptr;
  guint item_registration_ = 0;
  guint menu_registration_ = 0;
  guint watch_ = 0;
  guint32 revision_ = 1;
  bool watcher_present_ = false;
};

}  // namespace

bool status_notifier_host_present(GDBusConnection* bus) {
  // NO_AUTO_START keeps the question from launching a watcher. An error, a reply of another type
  // or a wait beyond 1000 ms gives null, which counts as no host.
  GVariant* reply =
      g_dbus_connection_call_sync(bus, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                                  g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"),
                                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
  if (!reply) return false;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // g_variant_get_boolean requires a boolean, and a variant can hold any type, so the type is
  // tested first.
  const bool present = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return present;
}

std::unique_ptr<Tray> create_status_notifier(GDBusConnection* bus, const std::vector<TrayMenuItem>& items,
                                             TrayPixmap icon, TrayHooks hooks) {
  return std::make_unique<StatusNotifier>(bus, items, std::move(icon), std::move(hooks));
}

}  // namespace vellumbird
