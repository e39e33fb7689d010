// The main window on GTK 3 with WebKitGTK.
#include "host/platform/main_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "host/common/console.h"
#include "host/platform/app_origin.h"
#include "host/platform/linux/app_scheme.h"
#include "host/platform/linux/gobject_ptr.h"
#include "host/platform/linux/rendering_workarounds.h"

namespace vellumbird {
namespace {

// Builds one undecorated GTK window around a single WebKit view and carries text both ways between
// the page and the host. The constructor wires everything up but loads nothing; open() then loads
// the index address and shows the window. Page messages arrive through the content manager's
// signal and go on to hooks_, while deliver() calls a function inside the page. The signal
// handlers are static and get the object as a raw pointer, so the destructor cuts the connections
// before it destroys the window.
constexpr int kWidth = 1000, kHeight = 700;
constexpr int kMinWidth = 700, kMinHeight = 500;

class GtkMainWindow final : public MainWindow {
 public:
  GtkMainWindow(const MainWindowConfig& config, PageHooks hooks)
      : hooks_(std::move(hooks)), automation_(config.automation) {
    // Needed only to build the context, which keeps its own reference; this one is dropped when
    // the constructor ends.
    GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", config.data_dir.c_str(), "base-cache-directory", config.cache_dir.c_str(), nullptr));
    context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    // One local page and no browsing: the back-forward page cache and a large
    // resource cache would only hold memory.
    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Runs before any view exists, so the scheme is in place by the time open() loads a page.
    register_app_scheme(context_.get());
    // A WebDriver session needs both halves: a context that allows automation, and a view created
    // with is-controlled-by-automation set, as done below.
    if (automation_) {
      webkit_web_context_set_automation_allowed(context_.get(), TRUE);
      g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
    }

    content_.reset(webkit_user_content_manager_new());
    // The part after "::" must equal the handler name registered next, or messages never reach
    // on_script_message. Connecting first leaves no moment in which a message could arrive
    // unheard.
    g_signal_connect(content_.get(), "script-message-received::vellumbird", G_CALLBACK(on_script_message), this);
    webkit_user_content_manager_register_script_message_handler(content_.get(),
                                                                std::string(app_origin::kHandlerName).c_str());
    // The pattern covers each path under the app origin and nothing else, so a page from elsewhere
    // would not get the bridge. Injection at document start puts the bridge in place before the
    // page's own scripts run.
    const std::string allow = std::string(app_origin::kAppOrigin) + "/*";
    const char* allow_list[] = {allow.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(config.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content_.get(), script);
    webkit_user_script_unref(script);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // Decided before the view is created with these settings, so its first frame already follows
    // the policy.
    choose_hardware_acceleration(settings);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "Vellumbird");
    gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
    gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);  // the page draws the title bar
    // GTK reads only the fields named by the mask, so the zeros left in the others do not count as
    // limits.
    GdkGeometry limits{};
    limits.min_width = kMinWidth;
    limits.min_height = kMinHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);
    // A missing or unreadable resource gives null, and the window simply goes without its own
    // icon.
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource("/vellumbird/icon.png", nullptr)) {
      gtk_window_set_icon(GTK_WINDOW(window_), icon);
      g_object_unref(icon);
    }
    // Destroying the window ends the main loop. It is connected with null data, unlike the other
    // handlers, which matters when the destructor disconnects them.
    g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);

    // The window owns the view (a floating reference, sunk by the container).
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                         content_.get(), "settings", settings, "is-controlled-by-automation",
                                         automation_ ? TRUE : FALSE, nullptr));
    // The view holds its own reference to the settings by now.
    g_object_unref(settings);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "close", G_CALLBACK(on_close), this);
    g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  }

  ~GtkMainWindow() override {
    // Both objects are reference counted and could outlive this one if WebKit still holds them; a
    // handler left connected would then be called with a dangling pointer.
    if (content_) g_signal_handlers_disconnect_by_data(content_.get(), this);
    if (context_) g_signal_handlers_disconnect_by_data(context_.get(), this);
    if (window_) {
      g_signal_handlers_disconnect_by_data(view_, this);
      g_signal_handlers_disconnect_by_data(window_, this);
      // Disconnecting by data misses this handler because its data is null. Left connected,
      // gtk_widget_destroy below would trigger it and quit the main loop.
      g_signal_handlers_disconnect_by_func(window_, reinterpret_cast<gpointer>(gtk_main_quit), nullptr);
      gtk_widget_destroy(window_);
    }
  }

  void open() override {
    webkit_web_view_load_uri(view_, std::string(app_origin::kIndexUri).c_str());
    // show_all marks the view visible too; later calls of hide() and show() switch only the
    // window.
    gtk_widget_show_all(window_);
  }

  void deliver(const std::string& message) override {
    // A string argument reaches the page without being parsed as script: a
    // document's megabytes of text would take a long task to parse as a
    // string literal. Calls run in the order they are made.
    static constexpr std::string_view kBody = "window.__vellumbirdReceive(message);";
    // The entry's key must stay the name used in kBody: WebKit hands each dictionary entry to the
    // function body as an argument of that name.
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    // A GVariant string must be valid UTF-8. With an explicit length the check also fails on an
    // embedded zero byte, so c_str() cannot cut a message short here. Otherwise each bad byte is
    // replaced: "a", 0xFF, "b" reaches the page as "a", U+FFFD, "b".
    if (g_utf8_validate(message.data(), static_cast<gssize>(message.size()), nullptr)) {
      g_variant_dict_insert_value(&arguments, "message", g_variant_new_string(message.c_str()));
    } else {
      const GCharPtr valid(g_utf8_make_valid(message.data(), static_cast<gssize>(message.size())));
      g_variant_dict_insert_value(&arguments, "message", g_variant_new_string(valid.get()));
    }
    // Returns at once. The null world name means the page's own script world, where its receive
    // function lives. With no callback, an exception thrown in the page is not reported here. The
    // call takes over the floating dictionary, so nothing is left to free.
    webkit_web_view_call_async_javascript_function(view_, kBody.data(), static_cast<gssize>(kBody.size()),
                                                   g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr,
                                                   nullptr);
  }

  // Reads the widget's own flag, so a minimized window still counts as visible.
  bool is_visible() const override { return gtk_widget_get_visible(window_); }
  bool is_minimized() const override {
    // The GdkWindow exists only once the widget is realized; before that the answer is false.
    GdkWindow* w = gtk_widget_get_window(window_);
    return w && (gdk_window_get_state(w) & GDK_WINDOW_STATE_ICONIFIED);
  }
  void show() override { gtk_widget_show(window_); }
  void hide() override { gtk_widget_hide(window_); }
  // This call and the minimize and maximize ones are requests to the window manager.
  // is_minimized() and is_maximized() change only when the new state is reported back, not when
  // the call returns.
  void restore() override { gtk_window_deiconify(GTK_WINDOW(window_)); }
  void focus() override { gtk_window_present(GTK_WINDOW(window_)); }
  void minimize() override { gtk_window_iconify(GTK_WINDOW(window_)); }
  void maximize() override { gtk_window_maximize(GTK_WINDOW(window_)); }
  void unmaximize() override { gtk_window_unmaximize(GTK_WINDOW(window_)); }
  bool is_maximized() const override { return gtk_window_is_maximized(GTK_WINDOW(window_)); }

  // Without a native title bar the page has to ask for a move. No GDK press event is at hand, so
  // the pointer's current root position stands in for it, with 1 as the primary button.
  void start_drag() override {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, GDK_CURRENT_TIME);
  }

 private:
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self_ptr) {
    auto* self = static_cast<GtkMainWindow*>(self_ptr);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // Other values are dropped, not converted: a page posting the number 5 gets a log line here,
    // and the hook never sees "5".
    if (!jsc_value_is_string(value)) {
      console::err_line("bridge: ignored a message that is not text");
      return;
    }
    GCharPtr text(jsc_value_to_string(value));
    // The view's current address, passed along so that the hook can tell which page was loaded;
    // null becomes an empty string.
    const char* uri = webkit_web_view_get_uri(self->view_);
    if (self->hooks_.on_message) self->hooks_.on_message(text.get(), uri ? uri : "");
  }

  // TRUE tells WebKit that the decision was made here. A new-window request skips the navigation
  // branch and is refused even when its address has the app origin.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // default handling
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && app_origin::is_app_origin(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
      }
    }
    // Anything else leaves the application or opens a window: refused.
    console::err_line("window: blocked a navigation away from the application");
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // TRUE keeps the window open. With no hook, or when the hook returns false, GTK goes on to
  // destroy the window, and that ends the main loop.
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self_ptr) {
    auto* self = static_cast<GtkMainWindow*>(self_ptr);
    return self->hooks_.on_close_request && self->hooks_.on_close_request() ? TRUE : FALSE;
  }

  // Files dropped on the view: handed to the page as paths. The drop itself
  // would navigate to the file, which the navigation policy refuses anyway.
  static void on_drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                                    gpointer self_ptr) {
    auto* self = static_cast<GtkMainWindow*>(self_ptr);
    // Null when the drop carries no address list, for example dragged text.
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris) return;
    std::vector<std::string> paths;
    for (gchar** uri = uris; *uri; ++uri) {
      GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
      if (path) paths.emplace_back(path.get());
    }
    g_strfreev(uris);
    if (!paths.empty() && self->hooks_.on_files_dropped) self->hooks_.on_files_dropped(std::move(paths));
  }

  // Null means no new view, so a script's window.open() gets no window.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
    auto* self = static_cast<GtkMainWindow*>(self_ptr);
    // Later stages of a load are ignored; a reload starts a new load and so calls the hook again.
    if (event == WEBKIT_LOAD_STARTED && self->hooks_.on_load_started) self->hooks_.on_load_started();
  }

  // Only a WebDriver session closes the view (its "close window" command).
  static void on_close(WebKitWebView*, gpointer self_ptr) {
    // Quits the loop directly, without asking on_close_request. Outside automation the signal has
    // no effect.
    auto* self = static_cast<GtkMainWindow*>(self_ptr);
    if (self->automation_) gtk_main_quit();
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Vellumbird");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self_ptr);
  }

  // A session asking for a view gets the existing one, so the driver steers the application's own
  // page.
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self_ptr) {
    return static_cast<GtkMainWindow*>(self_ptr)->view_;
  }

  PageHooks hooks_;
  bool automation_;
  // These references are dropped after the destructor's body has run, so after the window and its
  // view are destroyed.
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_;
  GtkWidget* window_ = nullptr;    // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;  // owned by window_
};

}  // namespace

// GTK must be initialized before this call, since the constructor creates widgets.
std::unique_ptr<MainWindow> create_main_window(const MainWindowConfig& config, PageHooks hooks) {
  return std::make_unique<GtkMainWindow>(config, std::move(hooks));
}

}  // namespace vellumbird
