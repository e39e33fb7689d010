// The claim as a GApplication: its registration owns the name on the session
// bus, or finds the copy that owns it; activating a remote application sends
// org.freedesktop.Application.Activate to that copy. The main loop that
// dispatches the session bus (GTK's) serves the calls of later launches.
#include "host/platform/single_instance.h"

#include <gio/gio.h>

#include "host/platform/linux/gobject_ptr.h"

namespace vellumbird {
namespace {

class GApplicationInstance final : public PrimaryInstance {
 public:
  GApplicationInstance(GApplication* app, std::function<void()> on_activate)
      : app_(app), on_activate_(std::move(on_activate)) {
    handler_ = g_signal_connect(app_.get(), "activate", G_CALLBACK(&GApplicationInstance::activated), this);
  }
  ~GApplicationInstance() override { g_signal_handler_disconnect(app_.get(), handler_); }

 private:
  static void activated(GApplication*, gpointer self) {
    auto* instance = static_cast<GApplicationInstance*>(self);
    if (instance->on_activate_) instance->on_activate_();
  }

  GObjectPtr<GApplication> app_;
  std::function<void()> on_activate_;
  gulong handler_ = 0;
};

}  // namespace

std::expected<InstanceClaim, std::string> claim_single_instance(const std::string& app_id,
                                                                std::function<void()> on_activate) {
  if (!g_application_id_is_valid(app_id.c_str())) return std::unexpected("not an application id: " + app_id);
  // Without a bus GApplication would register as a local primary, and one
  // copy per session could not be kept: that is said, not hidden.
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    std::string message = error ? error->message : "no session bus";
    if (error) g_error_free(error);
    return std::unexpected("no session bus: " + message);
  }
  GObjectPtr<GApplication> app(g_application_new(app_id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  if (!g_application_register(app.get(), nullptr, &error)) {
    std::string message = error ? error->message : "the application could not register";
    if (error) g_error_free(error);
    return std::unexpected(std::move(message));
  }
  if (g_application_get_is_remote(app.get())) {
    g_application_activate(app.get());
    g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);  // the call is sent before the process ends
    return InstanceClaim{.primary = nullptr, .handed_over = true};
  }
  return InstanceClaim{.primary = std::make_unique<GApplicationInstance>(app.release(), std::move(on_activate)),
                       .handed_over = false};
}

}  // namespace vellumbird
