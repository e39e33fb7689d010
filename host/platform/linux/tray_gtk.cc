// The tray icon as a GtkStatusIcon (XEmbed): it reports the left button's
// press and release as separate events, which the click gate expects.
#include <gtk/gtk.h>

#include "host/platform/linux/gobject_ptr.h"
#include "host/platform/tray.h"

namespace vellumbird {
namespace {

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

class GtkTray final : public Tray {
 public:
  explicit GtkTray(TrayHooks hooks) : hooks_(std::move(hooks)) {}

  std::expected<void, std::string> build(const std::vector<TrayMenuItem>& items) {
    menu_ = gtk_menu_new();
    g_object_ref_sink(menu_);
    for (const auto& item : items) {
      GtkWidget* entry = gtk_menu_item_new_with_label(item.label.c_str());
      g_object_set_data_full(G_OBJECT(entry), "vellumbird-id", g_strdup(item.id.c_str()), g_free);
      g_signal_connect(entry, "activate", G_CALLBACK(on_item_activate), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), entry);
    }
    gtk_widget_show_all(menu_);

    GdkPixbuf* icon = gdk_pixbuf_new_from_resource("/vellumbird/icon.png", nullptr);
    if (!icon) return std::unexpected("the program icon is missing");
    icon_ = gtk_status_icon_new_from_pixbuf(icon);
    g_object_unref(icon);
    if (!icon_) return std::unexpected("the tray icon could not be created");
    g_signal_connect(icon_, "button-press-event", G_CALLBACK(on_button), this);
    g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_button), this);
    gtk_status_icon_set_visible(icon_, TRUE);
    return {};
  }

  ~GtkTray() override {
    if (icon_) {
      g_signal_handlers_disconnect_by_data(icon_, this);
      gtk_status_icon_set_visible(icon_, FALSE);
      g_object_unref(icon_);
    }
    if (menu_) {
      gtk_widget_destroy(menu_);
      g_object_unref(menu_);
    }
  }

 private:
  static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer self_ptr) {
    auto* self = static_cast<GtkTray*>(self_ptr);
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
  GtkWidget* menu_ = nullptr;       // our reference
  GtkStatusIcon* icon_ = nullptr;   // our reference
};

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace

std::expected<std::unique_ptr<Tray>, std::string> create_tray(const std::vector<TrayMenuItem>& items,
                                                              TrayHooks hooks) {
  auto tray = std::make_unique<GtkTray>(std::move(hooks));
  if (auto built = tray->build(items); !built) return std::unexpected(built.error());
  return tray;
}

}  // namespace vellumbird
