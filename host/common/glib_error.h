// The one place where a GLib error (GError) becomes text in the host's
// failure texts, and the owning pointer that frees it. Thread-safe.
#pragma once

#include <glib.h>

#include <memory>
#include <string>
#include <string_view>

namespace vellumbird {

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// "CONTEXT: MESSAGE", or "CONTEXT" alone when there is no error; frees the
// error and leaves `error` null.
inline std::string take_error_text(GError*& error, std::string_view context) {
  GErrorPtr owned(error);
  error = nullptr;
  if (!owned) return std::string(context);
  if (context.empty()) return owned->message;
  return std::string(context) + ": " + owned->message;
}

}  // namespace vellumbird
