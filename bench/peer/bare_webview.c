/*
 * bare_webview: the smallest WebKitGTK window that shows the front end, as
 * the baseline the application is measured against.
 *
 *   bare_webview DIST_DIR
 *
 * A 1000x700 GtkWindow titled "Vellumbird" holding one WebKitWebView with
 * default WebKitSettings and the default web context. The context gets an
 * "app" URI scheme, registered as secure, that serves the files under
 * DIST_DIR from disk; the view loads app://vellumbird/index.html. No script
 * bridge, no content security policy, no data-directory choice: the page runs
 * without a host, as it does in a browser.
 */
#include <string.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char* dist_dir;

static const char* content_type_for(const char* path) {
  static const struct {
    const char *ext, *type;
  } types[] = {
      {".html", "text/html"},        {".js", "text/javascript"}, {".css", "text/css"},
      {".json", "application/json"}, {".svg", "image/svg+xml"},  {".png", "image/png"},
      {".ico", "image/x-icon"},      {".woff2", "font/woff2"},   {".woff", "font/woff"},
  };
  for (size_t i = 0; i < G_N_ELEMENTS(types); i++)
    if (g_str_has_suffix(path, types[i].ext)) return types[i].type;
  return "application/octet-stream";
}

static void fail(WebKitURISchemeRequest* request, const char* what) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", what);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

static void serve(WebKitURISchemeRequest* request, gpointer user_data) {
  (void)user_data;
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!path || path[0] != '/' || strstr(path, "..")) {
    fail(request, path ? path : "(no path)");
    return;
  }
  if (strcmp(path, "/") == 0) path = "/index.html";
  gchar* file = g_build_filename(dist_dir, path + 1, NULL);
  gchar* contents = NULL;
  gsize length = 0;
  if (!g_file_get_contents(file, &contents, &length, NULL)) {
    g_free(file);
    fail(request, path);
    return;
  }
  g_free(file);
  GInputStream* stream = g_memory_input_stream_new_from_data(contents, (gssize)length, g_free);
  webkit_uri_scheme_request_finish(request, stream, (gint64)length, content_type_for(path));
  g_object_unref(stream);
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    g_printerr("usage: bare_webview DIST_DIR\n");
    return 2;
  }
  dist_dir = argv[1];

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "app", serve, NULL, NULL);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "app");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Vellumbird");
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://vellumbird/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
