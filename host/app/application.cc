#include "host/app/application.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "host/app/host_commands.h"
#include "host/app/window_toggles.h"
#include "host/bridge/bridge.h"
#include "host/bridge/bridge_protocol.h"
#include "host/common/console.h"
#include "host/common/private_files.h"
#include "host/facilities/desktop_facilities.h"
#include "host/facilities/file_access.h"
#include "host/facilities/interface_language.h"
#include "host/facilities/job_journal.h"
#include "host/facilities/shortcut_facilities.h"
#include "host/facilities/speech.h"
#include "host/facilities/tray_facilities.h"
#include "host/platform/color_scheme.h"
#include "host/platform/file_dialogs.h"
#include "host/platform/global_shortcut.h"
#include "host/platform/main_window.h"
#include "host/platform/opener.h"
#include "host/platform/secret_store.h"
#include "host/platform/single_instance.h"
#include "host/platform/tray.h"
#include "host/runtime/task_runner.h"

namespace vellumbird {
namespace {

std::string user_folder(const char* base) { return std::string(base) + "/vellumbird"; }

// The program's folders under the user's data, cache and configuration
// folders are the user's alone. New files are private through the umask, and
// the data and cache folders are made 0700 before the web engine writes into
// them. What an earlier version left readable by others is tightened on a
// worker: a large cache must not hold up the window, and the umask already
// covers what the engine writes meanwhile.
void keep_folders_private(TaskRunner& runner, const std::string& data_dir, const std::string& cache_dir,
                          const std::string& config_dir) {
  for (const std::string* folder : {&data_dir, &cache_dir})
    if (auto made = make_private_folder(*folder); !made) console::err_line("vellumbird: " + made.error());
  auto tighten = [folders = std::vector{data_dir, cache_dir, config_dir}] {
    for (const std::string& folder : folders) {
      auto report = make_tree_private(folder);
      if (!report) {
        console::err_line("vellumbird: the folder could not be made private: " + report.error());
        continue;
      }
      if (report->tightened > 0)
        console::err_line("vellumbird: made " + std::to_string(report->tightened) + " entries under " + folder +
                          " private to the user");
      for (const std::string& failure : report->failures)
        console::err_line("vellumbird: could not be made private: " + failure);
    }
  };
  if (!runner.spawn(tighten)) tighten();
}

// WebKitWebDriver starts the browser it drives with this variable set; only
// then may the page be automated.
bool started_by_webdriver() {
  const char* server = std::getenv("WEBKIT_INSPECTOR_SERVER");
  return server && *server;
}

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Which way the shortcut is registered in this session. Asked before the
// toolkit starts: under Wayland without the portal's shortcuts the toolkit
// must run on XWayland for the X grab to work.
ShortcutPlan plan_this_session() {
  const bool wayland = env_set("WAYLAND_DISPLAY");
  const ShortcutPlan plan = plan_shortcut({.wayland = wayland,
                                           .x_display = env_set("DISPLAY"),
                                           .portal_shortcuts = wayland && portal_offers_global_shortcuts()});
  if (plan.force_x11) gdk_set_allowed_backends("x11");
  return plan;
}

// A later launch hands over: the window comes back as the tray toggle would
// bring it back, restored, shown and focused.
void bring_back(MainWindow& window) {
  if (window.is_minimized()) window.restore();
  window.show();
  window.focus();
}

// What the set-up step creates; it lives until the process ends.
struct Desktop {
  std::unique_ptr<DesktopColorScheme> color_scheme;
  std::unique_ptr<GlobalShortcut> shortcut;
  std::unique_ptr<TrayClickGate> gate;
  std::unique_ptr<Tray> tray;
};

// The tray menu's items in `language`, in the order shown.
std::vector<TrayMenuItem> tray_menu_items(InterfaceLanguage language) {
  const InterfaceTexts& texts = interface_texts(language);
  return {{std::string(kMenuQuit), std::string(texts.tray_quit)},
          {std::string(kMenuShow), std::string(texts.tray_show)}};
}

// The set-up step: the PDF engine, the desktop's colour scheme, Alt+S, the tray menu, the click gate and
// the tray icon, in that order. `window` is looked up when an event arrives;
// until it exists the handlers do nothing. A shortcut that cannot be had is
// not a failure: its status goes to `on_shortcut_status` and the window.
std::expected<Desktop, std::string> set_up_desktop(HostState& state, std::unique_ptr<MainWindow>& window,
                                                   const std::function<void(int)>& exit, ShortcutRoute route,
                                                   std::function<void(const ShortcutStatus&)> on_shortcut_status) {
  auto pdf = set_up_pdf_state(console::out_line);
  if (!pdf) return std::unexpected("the PDF engine could not be loaded: " + pdf.error());
  state.set_pdf(std::move(*pdf));

  Desktop desktop;
  desktop.color_scheme = follow_desktop_color_scheme();
  desktop.shortcut = register_global_shortcut(route, kDefaultAccelerator,
                                              ShortcutHooks{.on_press =
                                                                [&window] {
                                                                  if (window) shortcut_toggle(*window);
                                                                },
                                                            .on_status = std::move(on_shortcut_status)});
  if (const ShortcutStatus status = desktop.shortcut->status();
      status.state != ShortcutState::Active && status.state != ShortcutState::Pending)
    console::err_line("vellumbird: " + status.accelerator + " is not registered: " + status.detail);

  const std::vector<TrayMenuItem> items = tray_menu_items(InterfaceLanguage::chinese);
  desktop.gate = std::make_unique<TrayClickGate>(TrayClickGate::Clock::now());
  auto tray = create_tray(items, TrayHooks{
                                     .on_left_click =
                                         [&window, gate = desktop.gate.get()] {
                                           if (gate->accept(TrayClickGate::Clock::now()) && window)
                                             tray_toggle(*window);
                                         },
                                     .on_menu =
                                         [&window, exit](std::string_view id) {
                                           if (window)
                                             on_menu_choice(id, *window, exit);
                                           else if (id == kMenuQuit)
                                             exit(0);
                                         },
                                 });
  if (!tray) return std::unexpected(tray.error());
  desktop.tray = std::move(*tray);
  return desktop;
}

}  // namespace

int run_application(int argc, char** argv) {
  // First, before any thread or file is made: what this process and the web
  // engine's processes (which inherit the umask) write is private. The
  // user's own umask still applies to the files the user saves.
  const mode_t user_umask = restrict_new_files();
  std::unique_ptr<MainWindow> window;
  // One copy per session; a copy a WebDriver starts stays apart, so tests
  // beside a running program drive a window of their own.
  std::unique_ptr<PrimaryInstance> primary;
  if (!started_by_webdriver()) {
    auto claim = claim_single_instance(kApplicationId, [&window] {
      if (window) bring_back(*window);
    });
    if (claim && claim->handed_over) return 0;
    if (claim)
      primary = std::move(claim->primary);
    else
      console::err_line("vellumbird: running without the one-copy check: " + claim.error());
  }
  const ShortcutPlan shortcut_plan = plan_this_session();
  if (!gtk_init_check(&argc, &argv)) {
    console::err_line("vellumbird: cannot open a display (is DISPLAY set?)");
    return 1;
  }
  int exit_code = 0;
  const std::function<void(int)> exit = [&exit_code](int code) {
    exit_code = code;
    gtk_main_quit();
  };

  // Everything the commands and facilities use is made before the command
  // service; the window comes last, after the set-up step, so the desktop
  // services reach it through a lookup that answers nothing until then.
  HostState state;
  Desktop* desktop_parts = nullptr;  // the set-up step's, once it has run
  auto opener = create_default_opener();
  auto secrets = create_secret_store();
  auto dialogs = create_file_dialogs();
  InterfaceLanguageFacilities interface_language([&desktop_parts](InterfaceLanguage language) {
    if (desktop_parts && desktop_parts->tray) desktop_parts->tray->relabel(tray_menu_items(language));
  });
  DesktopServices desktop_services(
      DesktopPlatform{.window = [&window] { return window.get(); },
                      .dialogs = *dialogs,
                      .opener = *opener,
                      .secrets = *secrets,
                      .exit = exit,
                      .language = [&interface_language] { return interface_language.current(); }},
      DesktopSettings{
          .version = VELLUMBIRD_VERSION,
          .release_base = release_base_for_run(started_by_webdriver(), std::getenv("VELLUMBIRD_RELEASE_BASE")),
          .user_files = user_file_mode(user_umask)});
  Speech speech(default_speech_command());
  JobJournal job_journal(job_journal_folder(g_get_user_data_dir()));
  TaskRunner runner;
  CommandHandlers handlers = host_command_handlers(state, runner, &desktop_services.grants());
  handlers.facilities.merge(make_desktop_facilities(desktop_services));
  handlers.facilities.merge(make_speech_facilities(speech));
  handlers.facilities.merge(make_job_journal_facilities(job_journal));
  ShortcutFacilities shortcut_facilities(
      [&desktop_parts] { return desktop_parts ? desktop_parts->shortcut.get() : nullptr; });
  handlers.facilities.merge(shortcut_facilities.facilities());
  TrayFacilities tray_facilities([&desktop_parts] { return desktop_parts ? desktop_parts->tray.get() : nullptr; });
  handlers.facilities.merge(tray_facilities.facilities());
  handlers.facilities.merge(interface_language.facilities());
  CommandService commands(runner, std::move(handlers));
  Bridge bridge(commands, bridge::new_token(), [&window](const std::string& message) {
    if (window) window->deliver(message);
  });
  // The set-up step: the PDF engine and the desktop's parts; without the
  // engine, the menu or the tray the program does not start.
  auto desktop = set_up_desktop(state, window, exit, shortcut_plan.route, [&bridge](const ShortcutStatus& status) {
    bridge.emitter()("shortcut_status", shortcut_status_json(status));
  });
  if (!desktop) {
    console::err_line("vellumbird: set-up failed: " + desktop.error());
    return 1;
  }
  desktop_parts = &*desktop;
  PageHooks hooks;
  hooks.on_message = [&bridge](std::string_view envelope, std::string_view uri) {
    bridge.on_page_message(envelope, uri);
  };
  hooks.on_load_started = [&bridge] { bridge.on_page_reset(); };
  // A close request hides "main": the process keeps running with its tray icon.
  hooks.on_close_request = [&window] {
    if (window) window->hide();
    return true;
  };
  hooks.on_files_dropped = [&bridge, &desktop_services](std::vector<std::string> paths) {
    bridge.emitter()("files_dropped", desktop_services.files_dropped(std::move(paths)));
  };

  const bool automation = started_by_webdriver();
  MainWindowConfig config{
      .data_dir = user_folder(g_get_user_data_dir()),
      .cache_dir = user_folder(g_get_user_cache_dir()),
      .bridge_script = bridge::bootstrap_script(bridge.token(), automation),
      .automation = automation,
  };
  keep_folders_private(runner, config.data_dir, config.cache_dir, user_folder(g_get_user_config_dir()));
  window = create_main_window(config, std::move(hooks));
  window->open();
  gtk_main();
  desktop_services.close();  // workers waiting on the main loop stop waiting
  shortcut_facilities.close();
  tray_facilities.close();
  interface_language.close();
  window.reset();
  state.translation.close();  // a completion still streaming ends now
  state.pool.close();
  runner.wait_idle();  // tasks still answering hold the bridge
  return exit_code;
}

}  // namespace vellumbird
