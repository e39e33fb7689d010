// The tray icon: a StatusNotifierItem where a watcher answers on the session
// bus (status_notifier.h), otherwise a GtkStatusIcon (XEmbed), which reports
// the left button's press and release as separate events, as the click gate
// expects.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "host/platform/linux/gobject_ptr.h"
#include "host/platform/linux/status_notifier.h"
#include "host/platform/tray.h"

namespace vellumbird {
namespace {

// GtkStatusIcon is deprecated in GTK 3, and each use would warn without this.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

class GtkTray final : public Tray {
 public:
  explicit GtkTray(TrayHooks hooks) : hooks_(std::move(hooks)) {}

  // Kept apart from the constructor because it can fail with a message. If it does, the destructor
  // cleans up whatever was already made.
  std::expected<void, std::string> build(const std::vector<TrayMenuItem>& items) {
    menu_ = gtk_menu_new();
    // A new widget has a floating reference; sinking it makes it ours, to be released in the
    // destructor.
    g_object_ref_sink(menu_);
    for (const auto& item : items) {
      GtkWidget* entry = gtk_menu_item_new_with_label(item.label.c_str());
      // The entry gets its own copy of the id, freed along with it, so `items` need not outlive
      // this call.
      g_object_set_data_full(G_OBJECT(entry), "vellumbird-id", g_strdup(item.id.c_str()), g_free);
      g_signal_connect(entry, "activate", G_CALLBACK(on_item_activate), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), entry);
    }
    gtk_widget_show_all(menu_);

    GdkPixbuf* icon = gdk_pixbuf_new_from_resource("/vellumbird/icon.png", nullptr);
    if (!icon) return std::unexpected("the program icon is missing");
    icon_ = gtk_status_icon_new_from_pixbuf(icon);
    // The status icon holds its own reference to the picture, so ours can go.
    g_object_unref(icon);
    if (!icon_) return std::unexpected("the tray icon could not be created");
    g_signal_connect(icon_, "button-press-event", G_CALLBACK(on_button), this);
    g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_button), this);
    gtk_status_icon_set_visible(icon_, TRUE);
    return {};
  }

  TrayHost host() const override {
    // The icon object can exist without a panel showing it, so embedding is what counts.
    return icon_ && gtk_status_icon_is_embedded(icon_) ? TrayHost::XEmbed : TrayHost::Nobody;
  }

  void relabel(const std::vector<TrayMenuItem>& items) override {
    // The menu is null until build() has run.
    if (!menu_) return;
    GList* entries = gtk_container_get_children(GTK_CONTAINER(menu_));
    for (GList* entry = entries; entry; entry = entry->next) {
      const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(entry->data), "vellumbird-id"));
      for (const auto& item : items)
        if (id && item.id == id) gtk_menu_item_set_label(GTK_MENU_ITEM(entry->data), item.label.c_str());
    }
    // The list is ours but the widgets in it belong to the menu, so just the links are freed.
    g_list_free(entries);
  }

  ~GtkTray() override {
    if (icon_) {
      // The handlers carry a pointer to this object and someone else may still hold the icon, so
      // they are cut before our reference goes.
      g_signal_handlers_disconnect_by_data(icon_, this);
      gtk_status_icon_set_visible(icon_, FALSE);
      g_object_unref(icon_);
    }
    if (menu_) {
      // Destroying the menu takes its entries and their handlers with it; the unref then drops the
      // reference sunk in build().
      gtk_widget_destroy(menu_);
      g_object_unref(menu_);
    }
  }

 private:
  static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer self_ptr) {
    auto* self = static_cast<GtkTray*>(self_ptr);
    // GDK sends a double click as press, release, press, an extra double-click event and release.
    // Dropping the extra one leaves four calls to on_left_click, two for each click.
    const bool single = event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE;
    if (!single) return TRUE;  // the separate double-click events
    if (event->button == GDK_BUTTON_PRIMARY) {
      if (self->hooks_.on_left_click) self->hooks_.on_left_click();
    } else if (event->button == GDK_BUTTON_SECONDARY && event->type == GDK_BUTTON_PRESS) {
      gtk_menu_popup_at_pointer(GTK_MENU(self->menu_), reinterpret_cast<GdkEvent*>(event));
    }
    return TRUE;
  }

  static void on_item_activate(GtkMenuItem* item, gpointer self_ptr) {
    auto* self = static_cast<GtkTray*>(self_ptr);
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "vellumbird-id"));
    if (id && self->hooks_.on_menu) self->hooks_.on_menu(id);
  }

  TrayHooks hooks_;
  GtkWidget* menu_ = nullptr;      // our reference
  GtkStatusIcon* icon_ = nullptr;  // our reference
};

G_GNUC_END_IGNORE_DEPRECATIONS

// Off X without a session bus: no one could show an icon.
class NoTray final : public Tray {
 public:
  TrayHost host() const override { return TrayHost::Nobody; }
  void relabel(const std::vector<TrayMenuItem>&) override {}
};

// The program icon in the protocol's form: ARGB32, network byte order.
std::expected<TrayPixmap, std::string> program_pixmap() {
  GObjectPtr<GdkPixbuf> loaded(gdk_pixbuf_new_from_resource("/vellumbird/icon.png", nullptr));
  if (!loaded) return std::unexpected("the program icon is missing");
  // Gives four bytes per pixel whether or not the picture had alpha, which the `x * 4` below
  // relies on. FALSE means that no colour is made transparent.
  GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_add_alpha(loaded.get(), FALSE, 0, 0, 0));
  TrayPixmap pixmap{.width = gdk_pixbuf_get_width(icon.get()), .height = gdk_pixbuf_get_height(icon.get()), .argb = {}};
  // Rows may end in padding, so the next one starts `stride` bytes on, which can be more than
  // width times 4.
  const int stride = gdk_pixbuf_get_rowstride(icon.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(icon.get());
  pixmap.argb.reserve(static_cast<std::size_t>(pixmap.width) * static_cast<std::size_t>(pixmap.height) * 4);
  for (int y = 0; y < pixmap.height; ++y)
    for (int x = 0; x < pixmap.width; ++x) {
      const guchar* rgba = pixels + y * stride + x * 4;
      // Alpha moves from last to first: the bytes 1, 2, 3, 255 become 255, 1, 2, 3. Writing byte
      // by byte gives network order on any machine.
      pixmap.argb.insert(pixmap.argb.end(), {rgba[3], rgba[0], rgba[1], rgba[2]});
    }
  return pixmap;
}

// Asks the bus daemon and not the watcher, so a watcher without a panel counts as well. No reply
// within a second counts as none.
bool watcher_on_session_bus(GDBusConnection* bus) {
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

}  // namespace

std::expected<std::unique_ptr<Tray>, std::string> create_tray(const std::vector<TrayMenuItem>& items, TrayHooks hooks) {
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  // A watcher that appears later is still met: the item registers when it does.
  // Off X there is no XEmbed tray at all, so the item is the only way.
  const bool on_x = GDK_IS_X11_DISPLAY(gdk_display_get_default());
  // On X the item is chosen only if a watcher is there now, since XEmbed is the alternative.
  // Elsewhere a session bus is enough.
  if (bus && (!on_x || watcher_on_session_bus(bus.get()))) {
    auto pixmap = program_pixmap();
    if (!pixmap) return std::unexpected(pixmap.error());
    // The tray takes its own reference on the bus, so the local one may go at return.
    return create_status_notifier(bus.get(), items, std::move(*pixmap), std::move(hooks));
  }
  if (!on_x) return std::make_unique<NoTray>();
  auto tray = std::make_unique<GtkTray>(std::move(hooks));
  // On failure the half-built tray is destroyed on return, which releases its menu.
  if (auto built = tray->build(items); !built) return std::unexpected(built.error());
  return tray;
}

}  // namespace vellumbird
