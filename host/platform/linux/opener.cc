// The default-handler opener on GIO: the handler the desktop registered for
// the address's scheme (x-scheme-handler/http, .../https).
#include "host/platform/opener.h"

#include <gio/gio.h>

#include "host/common/glib_error.h"

namespace vellumbird {
namespace {

class GioOpener final : public Opener {
 protected:
  std::expected<void, std::string> open_impl(const std::string& checked_address) override {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(checked_address.c_str(), nullptr, &error))
      return std::unexpected(take_error_text(error, "cannot open the address with the default handler"));
    return {};
  }
};

}  // namespace

std::unique_ptr<Opener> create_default_opener() { return std::make_unique<GioOpener>(); }

}  // namespace vellumbird
