// File dialogs on GTK 3: GtkFileChooserNative, which is the desktop portal's
// dialog where one runs and GTK's own otherwise, modal and transient for the
// main window.
#include "host/platform/file_dialogs.h"

#include <gtk/gtk.h>

#include <list>

#include "host/platform/linux/gobject_ptr.h"

namespace vellumbird {
namespace {

// The main window to keep dialogs above: the visible normal toplevel that is
// not itself a dialog (the tray's menu is a popup window, not a toplevel).
// Found by looking because the window seam does not hand out its toolkit
// window; nothing when the window is hidden, so the dialog stands alone.
GtkWindow* main_window_for_dialogs() {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = toplevels; item && !found; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL && !GTK_IS_DIALOG(window) &&
        gtk_widget_get_visible(GTK_WIDGET(window)))
      found = window;
  }
  g_list_free(toplevels);
  return found;
}

class GtkFileDialogs final : public FileDialogs {
 public:
  ~GtkFileDialogs() override {
    // Open dialogs end with the owner: answered as cancelled.
    while (!open_.empty()) {
      Open& dialog = open_.front();
      g_signal_handlers_disconnect_by_data(dialog.native.get(), &dialog);
      gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog.native.get()));
      DialogDone done = std::move(dialog.done);
      open_.pop_front();
      done(std::optional<std::string>());
    }
  }

 protected:
  void show_impl(DialogKind kind, const FileDialogRequest& request, DialogDone done) override {
    const GtkFileChooserAction action =
        kind == DialogKind::open ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE;
    GObjectPtr<GtkFileChooserNative> native(
        gtk_file_chooser_native_new(request.title.c_str(), main_window_for_dialogs(), action,
                                    request.accept_label.empty() ? nullptr : request.accept_label.c_str(),
                                    request.cancel_label.empty() ? nullptr : request.cancel_label.c_str()));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native.get());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native.get()), TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    for (const FileFilter& filter : request.filters) {
      GtkFileFilter* patterns = gtk_file_filter_new();  // floating: the chooser takes it
      gtk_file_filter_set_name(patterns, filter.name.c_str());
      for (const std::string& extension : filter.extensions)
        gtk_file_filter_add_pattern(patterns, extension_pattern(extension).c_str());
      gtk_file_chooser_add_filter(chooser, patterns);
    }
    if (kind == DialogKind::save) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      if (request.default_name) gtk_file_chooser_set_current_name(chooser, request.default_name->c_str());
    }

    open_.push_back(Open{std::move(native), std::move(done), this});
    Open& dialog = open_.back();
    g_signal_connect(dialog.native.get(), "response", G_CALLBACK(on_response), &dialog);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog.native.get()));
  }

 private:
  struct Open {
    GObjectPtr<GtkFileChooserNative> native;
    DialogDone done;
    GtkFileDialogs* owner;
  };

  static void on_response(GtkNativeDialog*, gint response, gpointer data) {
    auto* dialog = static_cast<Open*>(data);
    DialogAnswer answer = std::optional<std::string>();
    if (response == GTK_RESPONSE_ACCEPT) {
      GCharPtr path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog->native.get())));
      if (path)
        answer = std::optional<std::string>(path.get());
      else
        answer = std::unexpected(std::string("the chosen file is not a local file"));
    }
    dialog->owner->finish(dialog, std::move(answer));
  }

  void finish(Open* dialog, DialogAnswer answer) {
    for (auto it = open_.begin(); it != open_.end(); ++it) {
      if (&*it != dialog) continue;
      g_signal_handlers_disconnect_by_data(it->native.get(), dialog);
      DialogDone done = std::move(it->done);
      open_.erase(it);  // drops the dialog
      done(std::move(answer));
      return;
    }
  }

  std::list<Open> open_;  // a list: an entry's address stays while others come and go
};

}  // namespace

std::unique_ptr<FileDialogs> create_file_dialogs() { return std::make_unique<GtkFileDialogs>(); }

}  // namespace vellumbird
