#include "host/app/application.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "host/bridge/bridge.h"
#include "host/bridge/bridge_protocol.h"
#include "host/common/console.h"
#include "host/platform/main_window.h"
#include "host/runtime/task_runner.h"

namespace vellumbird {
namespace {

std::string user_folder(const char* base) { return std::string(base) + "/vellumbird"; }

// WebKitWebDriver starts the browser it drives with this variable set; only
// then may the page be automated.
bool started_by_webdriver() {
  const char* server = std::getenv("WEBKIT_INSPECTOR_SERVER");
  return server && *server;
}

}  // namespace

CommandHandlers host_command_handlers(HostState& state) {
  // The command bodies join here as the AI client and the document services
  // are built; until then the service answers that a command is unavailable.
  (void)state;
  return CommandHandlers{};
}

int run_application(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    console::err_line("vellumbird: cannot open a display (is DISPLAY set?)");
    return 1;
  }

  // Facilities, in their start-up order. Each one that is not built yet keeps
  // its place here:
  //  1. HTTP for the front end (update check)
  //  2. the completion slot shared by the completion commands
  //  3. the default-handler opener
  //  4. file access for the front end
  //  5. file dialogs
  //  6. global shortcuts
  //  7. process control for the front end
  //  8. the command service
  HostState state;
  TaskRunner runner;
  CommandService commands(runner, host_command_handlers(state));
  //  9. the set-up step (PDF engine, Alt+S, tray)
  // 10. the window-event handler

  std::unique_ptr<MainWindow> window;
  Bridge bridge(commands, bridge::new_token(), [&window](const std::string& script) {
    if (window) window->evaluate(script);
  });
  const bool automation = started_by_webdriver();
  MainWindowConfig config{
      .data_dir = user_folder(g_get_user_data_dir()),
      .cache_dir = user_folder(g_get_user_cache_dir()),
      .bridge_script = bridge::bootstrap_script(bridge.token(), automation),
      .automation = automation,
  };
  window = create_main_window(
      config, PageHooks{
                  .on_message = [&bridge](std::string_view envelope,
                                          std::string_view uri) { bridge.on_page_message(envelope, uri); },
                  .on_load_started = [&bridge] { bridge.on_page_reset(); },
              });
  window->open();
  gtk_main();
  window.reset();
  runner.wait_idle();  // tasks still answering hold the bridge
  return 0;
}

}  // namespace vellumbird
