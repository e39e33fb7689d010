/*
 * Answers WebKit requests for the application's scheme out of GResource data held in the process.
 * register_app_scheme installs serve as the handler; serve checks the origin and path, maps the
 * path under kResourceRoot, looks up the bytes and replies with them, or fails the request through
 * finish_not_found. Either way the request is finished once, before serve returns, and nothing is
 * kept between requests.
 */
#include "host/platform/linux/app_scheme.h"

#include <string>
#include <string_view>

#include "host/platform/app_origin.h"

namespace vellumbird {
namespace {

constexpr std::string_view kResourceRoot = "/vellumbird/ui";

// The match is by suffix and case-sensitive, so "/logo.PNG" gets application/octet-stream. Since
// serve also sends nosniff, a script or stylesheet whose extension is not in the table is refused
// by the page.
const char* content_type_for(std::string_view path) {
  struct Entry {
    std::string_view ext;
    const char* type;
  };
  static constexpr Entry kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
  };
  for (const auto& e : kTypes)
    if (path.ends_with(e.ext)) return e.type;
  return "application/octet-stream";
}

void finish_not_found(WebKitURISchemeRequest* request, const char* path) {
  // WebKit copies the error, so this function still owns it and frees it.
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!app_origin::is_app_origin(uri) || !path || path[0] != '/') {
    finish_not_found(request, uri);
    return;
  }
  std::string resource(kResourceRoot);
  // The path's own leading slash is the separator, which is why serve insists on it: "/app.js"
  // becomes "/vellumbird/ui/app.js", and "/" becomes "/vellumbird/ui/index.html".
  resource += (std::string_view(path) == "/") ? "/index.html" : path;

  GBytes* bytes = g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) {
    finish_not_found(request, path);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  const char* content_type = content_type_for(resource);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  // Headers replace what set_content_type gave: with nosniff, a response
  // without a Content-Type header is refused as a stylesheet or script.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type);
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The body may be read after serve returns; WebKit and the stream hold their own references, so
  // only the local ones are dropped here.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, std::string(app_origin::kAppScheme).c_str(), serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(app_origin::kAppScheme).c_str());
}

}  // namespace vellumbird
