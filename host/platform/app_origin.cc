/*
 * Parses an address with GLib and compares its parts with the application's own, so text that
 * merely contains the origin does not pass.
 */
#include "host/platform/app_origin.h"

#include <glib.h>

#include <string>

namespace vellumbird::app_origin {

bool is_app_origin(std::string_view uri) {
  // The copy gives g_uri_parse the terminating NUL that a string_view does not promise.
  const std::string text(uri);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  // GUri lower-cases the scheme; a host name is case-insensitive.
  const bool ok = scheme && host && kAppScheme == scheme &&
                  g_ascii_strcasecmp(host, std::string(kAppHost).c_str()) == 0 && g_uri_get_port(parsed) == -1 &&
                  g_uri_get_userinfo(parsed) == nullptr;
  // scheme and host point into parsed, so the comparison has to be finished before this.
  g_uri_unref(parsed);
  return ok;
}

}  // namespace vellumbird::app_origin
