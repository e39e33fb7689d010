// The application's own origin: the custom scheme the window serves the built
// front end from, and the one test of whether an address belongs to it. The
// window loads only this origin's page, the scheme answers only its requests,
// and the bridge takes messages only from it. Pure; thread-safe.
#pragma once

#include <string_view>

namespace vellumbird::app_origin {

inline constexpr std::string_view kHandlerName = "vellumbird";  // the page's script message handler
inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppHost = "vellumbird";
inline constexpr std::string_view kAppOrigin = "app://vellumbird";
inline constexpr std::string_view kIndexUri = "app://vellumbird/index.html";

// True when `uri` parses and its scheme, host and port are exactly the
// application's own (app://vellumbird, no port, no user info).
bool is_app_origin(std::string_view uri);

}  // namespace vellumbird::app_origin
