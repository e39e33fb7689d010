#include "host/platform/linux/color_scheme_portal.h"

#include <gtk/gtk.h>

#include "host/platform/linux/desktop_portal.h"
#include "host/platform/linux/gobject_ptr.h"

namespace vellumbird {
namespace {

constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

// The number inside a portal value: "u", or "v" holding "u" (Read wraps the
// value in one more variant than ReadOne and SettingChanged do).
bool unwrap_scheme(GVariant* value, guint32& out) {
  GVariant* inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  const bool ok = g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32);
  if (ok) out = g_variant_get_uint32(inner);
  g_variant_unref(inner);
  return ok;
}

}  // namespace

ColorScheme color_scheme_from_portal(guint32 value) {
  switch (value) {
    case 1:
      return ColorScheme::PreferDark;
    case 2:
      return ColorScheme::PreferLight;
    default:
      return ColorScheme::NoPreference;
  }
}

struct ColorSchemePortal::State {
  GObjectPtr<GDBusConnection> bus;
  Listener on_change;
  GObjectPtr<GCancellable> cancel{g_cancellable_new()};
  guint subscription = 0;
  bool changed_before_read = false;

  void report(GVariant* value) {
    guint32 scheme = 0;
    if (unwrap_scheme(value, scheme)) on_change(color_scheme_from_portal(scheme));
  }

  static void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                 GVariant* parameters, gpointer self) {
    auto* state = static_cast<State*>(self);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const char* ns = nullptr;
    const char* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
    if (g_strcmp0(ns, kNamespace) == 0 && g_strcmp0(key, kKey) == 0) {
      state->changed_before_read = true;
      state->report(value);
    }
    g_variant_unref(value);
  }

  // `self` is a std::shared_ptr<State>* that this call owns: a cancelled
  // read still arrives here after the watcher is gone.
  static void on_read(GObject* source, GAsyncResult* result, gpointer self) {
    const std::unique_ptr<std::shared_ptr<State>> owner(static_cast<std::shared_ptr<State>*>(self));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {  // cancelled (the watcher is gone), or no portal: keep GTK's preference
      g_error_free(error);
      return;
    }
    State* state = owner->get();
    // A change signalled while the read was under way is newer than its answer.
    if (!state->changed_before_read) {
      GVariant* value = g_variant_get_child_value(reply, 0);
      state->report(value);
      g_variant_unref(value);
    }
    g_variant_unref(reply);
  }
};

ColorSchemePortal::ColorSchemePortal(GDBusConnection* bus, Listener on_change) : state_(std::make_shared<State>()) {
  state_->bus.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
  state_->on_change = std::move(on_change);
  // Subscribed before the read, so no change between the two is missed.
  state_->subscription =
      g_dbus_connection_signal_subscribe(bus, kPortalName, kSettings, "SettingChanged", kPortalPath, kNamespace,
                                         G_DBUS_SIGNAL_FLAGS_NONE, &State::on_setting_changed, state_.get(), nullptr);
  g_dbus_connection_call(bus, kPortalName, kPortalPath, kSettings, "Read", g_variant_new("(ss)", kNamespace, kKey),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, state_->cancel.get(), &State::on_read,
                         new std::shared_ptr<State>(state_));
}

ColorSchemePortal::~ColorSchemePortal() {
  g_cancellable_cancel(state_->cancel.get());
  g_dbus_connection_signal_unsubscribe(state_->bus.get(), state_->subscription);
}

// GTK's "gtk-application-prefer-dark-theme" follows the portal: dark for
// PreferDark, not dark for PreferLight, the value GTK started with for
// NoPreference. The web view's prefers-color-scheme follows that setting.
std::unique_ptr<DesktopColorScheme> follow_desktop_color_scheme() {
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    g_error_free(error);
    return nullptr;
  }
  GtkSettings* settings = gtk_settings_get_default();
  gboolean started_dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &started_dark, nullptr);
  return std::make_unique<ColorSchemePortal>(bus.get(), [settings, started_dark](ColorScheme scheme) {
    const gboolean dark = scheme == ColorScheme::PreferDark    ? TRUE
                          : scheme == ColorScheme::PreferLight ? FALSE
                                                               : started_dark;
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  });
}

}  // namespace vellumbird
