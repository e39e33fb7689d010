// The application's own URI scheme: app://vellumbird/PATH serves the front
// end compiled into the binary, every page with the Content Security Policy.
#pragma once

#include <webkit2/webkit2.h>

namespace vellumbird {

// Scripts, styles and fonts from the application only (no inline script, no
// eval); images also from data: and blob:; no frames, objects or network
// connections from the page: every network request goes through the host.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
    "font-src 'self' data:; media-src 'self' data: blob:; connect-src 'none'; frame-src 'none'; "
    "child-src 'none'; worker-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// Registers the scheme on `context` and marks it secure.
void register_app_scheme(WebKitWebContext* context);

}  // namespace vellumbird
