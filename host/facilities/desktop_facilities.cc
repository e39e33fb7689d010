/*
 * Builds the table of named operations the page can call, each turning JSON arguments into a JSON
 * value or an error text. Window, dialog and exit work is handed to the main thread through
 * MainCalls; the other operations call their service directly. A path picked in a dialog or
 * dropped on the window is first recorded in the shared FileGrants, which the file operations then
 * pass along with the path they are asked for. The operations keep references into
 * DesktopServices, so that object must stay in place and outlive the table.
 */
#include "host/facilities/desktop_facilities.h"

#include <glib.h>

#include <climits>

#include "host/commands/arg_reader.h"
#include "host/facilities/dialog_request.h"
#include "host/facilities/file_access.h"
#include "host/facilities/os_names.h"

namespace vellumbird {
namespace {

using nlohmann::json;

std::string base64(std::string_view bytes) {
  // GLib allocates the text, so g_free must release it; the return makes its own copy before that
  // happens. The bytes "abc" give "YWJj", and empty input gives an empty string.
  std::unique_ptr<gchar, decltype(&g_free)> text(
      g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), g_free);
  return text.get();
}

constexpr const char* kNoWindow = "the main window is not open";

// A window operation through the main thread.
Facility window_action(MainCalls& main, const DesktopPlatform& platform, void (MainWindow::*action)()) {
  return [&main, &platform, action](const json&, const EventEmitter&) -> Answer {
    // The window is looked up inside the main-thread call, each time, so no pointer to it is kept
    // between calls. An unset platform.window and a null result both count as no window.
    auto done = main.run([&platform, action]() -> bool {
      MainWindow* window = platform.window ? platform.window() : nullptr;
      if (!window) return false;
      (window->*action)();
      return true;
    });
    // Two levels: the outer result says whether the main-thread call itself worked, the inner bool
    // whether there was a window to act on.
    if (!done) return std::unexpected(done.error());
    if (!*done) return std::unexpected(std::string(kNoWindow));
    return json(nullptr);
  };
}

}  // namespace

DesktopServices::DesktopServices(DesktopPlatform platform, DesktopSettings settings)
    : platform_(std::move(platform)),
      settings_(std::move(settings)),
      release_([this]() -> std::expected<ReleaseClient, std::string> {
        // A release base that is refused does not stop construction: the error is kept in
        // release_, and http_get and release_base return it when called. This reads settings_, so
        // settings_ must be declared before release_ in the class.
        auto scope = ReleaseScope::create(settings_.release_base);
        if (!scope) return std::unexpected(scope.error());
        return ReleaseClient(std::move(*scope), settings_.http_limits);
      }()) {}

// Grants come before the answer is built, so the page can read a dropped file as soon as it has
// the path. The answer lists every path, also those whose grant failed.
json DesktopServices::files_dropped(std::vector<std::string> paths) {
  for (const std::string& path : paths)
    (void)grant_chosen_read(grants_, path);  // one that does not resolve stays unreadable
  return json{{"paths", std::move(paths)}};
}

Facilities make_desktop_facilities(DesktopServices& services) {
  // These name members of `services`, not copies, so the lambdas below can go on using them after
  // this function returns.
  MainCalls& main = services.main_;
  const DesktopPlatform& platform = services.platform_;
  FileGrants& grants = services.grants_;
  Facilities f;

  f["window_minimize"] = window_action(main, platform, &MainWindow::minimize);
  f["window_maximize"] = window_action(main, platform, &MainWindow::maximize);
  f["window_unmaximize"] = window_action(main, platform, &MainWindow::unmaximize);
  f["window_hide"] = window_action(main, platform, &MainWindow::hide);
  f["window_start_drag"] = window_action(main, platform, &MainWindow::start_drag);
  f["window_is_maximized"] = [&main, &platform](const json&, const EventEmitter&) -> Answer {
    // The optional keeps "no window" apart from "not maximized", which a plain bool would merge.
    auto maximized = main.run([&platform]() -> std::optional<bool> {
      MainWindow* window = platform.window ? platform.window() : nullptr;
      if (!window) return std::nullopt;
      return window->is_maximized();
    });
    if (!maximized) return std::unexpected(maximized.error());
    if (!*maximized) return std::unexpected(std::string(kNoWindow));
    return json(**maximized);
  };

  // The dialogs: one at a time; a chosen path is granted before the page learns it.
  const auto dialog = [&services, &main, &platform, &grants](DialogKind kind, std::string_view name) -> Facility {
    return [&services, &main, &platform, &grants, kind, name = std::string(name)](const json& args,
                                                                                  const EventEmitter&) -> Answer {
      const InterfaceLanguage language = platform.language ? platform.language() : InterfaceLanguage::chinese;
      auto request = read_dialog_request(name, kind, args, interface_texts(language));
      if (!request) return std::unexpected(request.error());
      // Testing and setting the flag in one step lets just one of two simultaneous calls through;
      // the other is refused, not queued. It comes after the request is read, so bad arguments
      // never leave the flag set.
      if (services.dialog_open_.exchange(true)) return std::unexpected(std::string("a file dialog is already open"));
      auto answer = main.await<DialogAnswer>(
          [&platform, kind, request = std::move(*request)](std::function<void(DialogAnswer)> done) {
            if (kind == DialogKind::open)
              platform.dialogs.open_file(request, std::move(done));
            else
              platform.dialogs.save_file(request, std::move(done));
          });
      // Cleared before the results are examined, so an error or a cancelled dialog also lets the
      // next one open.
      services.dialog_open_ = false;
      if (!answer) return std::unexpected(answer.error());
      if (!*answer) return std::unexpected(answer->error());
      // Three layers are unwrapped in turn: the main-thread call, the dialog's own result, then
      // the path, which is empty when nothing was chosen and becomes null.
      const std::optional<std::string>& path = **answer;
      if (!path) return json(nullptr);
      // Opening grants reading and saving grants writing, never both. If the grant fails, the page
      // gets the error instead of the path.
      auto granted = kind == DialogKind::open ? grant_chosen_read(grants, *path) : grant_chosen_write(grants, *path);
      if (!granted) return std::unexpected(granted.error());
      return json(*path);
    };
  };
  f["dialog_open_file"] = dialog(DialogKind::open, "dialog_open_file");
  f["dialog_save_file"] = dialog(DialogKind::save, "dialog_save_file");

  f["read_file_bytes"] = [&grants](const json& args, const EventEmitter&) -> Answer {
    auto path = binding::ArgReader("read_file_bytes", args).text("path");
    if (!path) return std::unexpected(path.error());
    auto bytes = read_chosen_file(grants, *path);
    if (!bytes) return std::unexpected(bytes.error());
    // JSON strings must be valid UTF-8, which arbitrary file bytes need not be, hence base64.
    return json(base64(*bytes));
  };
  f["write_text_file"] = [&grants, &services](const json& args, const EventEmitter&) -> Answer {
    const binding::ArgReader reader("write_text_file", args);
    auto path = reader.text("path");
    if (!path) return std::unexpected(path.error());
    auto contents = reader.text("contents");
    if (!contents) return std::unexpected(contents.error());
    auto written = write_chosen_file(grants, *path, *contents, services.settings_.user_files);
    if (!written) return std::unexpected(written.error());
    return json(nullptr);
  };

  f["write_file_bytes"] = [&grants, &services](const json& args, const EventEmitter&) -> Answer {
    const binding::ArgReader reader("write_file_bytes", args);
    auto path = reader.text("path");
    if (!path) return std::unexpected(path.error());
    auto data = reader.text("data");
    if (!data) return std::unexpected(data.error());
    // `data` is passed on as the text received; nothing is decoded here.
    auto written = write_chosen_bytes(grants, *path, *data, services.settings_.user_files);
    if (!written) return std::unexpected(written.error());
    return json(nullptr);
  };

  f["open_url"] = [&platform](const json& args, const EventEmitter&) -> Answer {
    auto url = binding::ArgReader("open_url", args).text("url");
    if (!url) return std::unexpected(url.error());
    auto opened = platform.opener.open(*url);
    if (!opened) return std::unexpected(opened.error());
    return json(nullptr);
  };
  f["http_get"] = [&services](const json& args, const EventEmitter&) -> Answer {
    auto url = binding::ArgReader("http_get", args).text("url");
    if (!url) return std::unexpected(url.error());
    if (!services.release_) return std::unexpected(services.release_.error());
    auto answer = services.release_->get(*url);
    if (!answer) return std::unexpected(answer.error());
    // The status is handed to the page with the body and is not judged here.
    return json{{"status", answer->status}, {"body", std::move(answer->body)}};
  };

  f["exit"] = [&main, &platform](const json& args, const EventEmitter&) -> Answer {
    // The bounds are those of int, so the cast below cannot change the value: 2147483648 lies
    // outside them where int has 32 bits.
    auto code = binding::ArgReader("exit", args).integer("code", INT_MIN, INT_MAX);
    if (!code) return std::unexpected(code.error());
    auto ended = main.run([&platform, code = static_cast<int>(*code)] { platform.exit(code); });
    if (!ended) return std::unexpected(ended.error());
    return json(nullptr);
  };
  f["app_version"] = [&services](const json&, const EventEmitter&) -> Answer {
    return json(services.settings_.version);
  };
  f["release_base"] = [&services](const json&, const EventEmitter&) -> Answer {
    if (!services.release_) return std::unexpected(services.release_.error());
    // This is the base as the scope holds it, not the raw setting.
    return json(services.release_->scope().base());
  };
  f["os_info"] = [](const json&, const EventEmitter&) -> Answer {
    auto names = read_os_info();
    if (!names) return std::unexpected(names.error());
    return json{{"os", names->os}, {"arch", names->arch}};
  };

  f["read_api_key"] = [&platform](const json&, const EventEmitter&) -> Answer {
    auto key = platform.secrets.read_key();
    if (!key) return std::unexpected(key.error());
    // No stored key is an ordinary answer, null, distinct from a failed read.
    return *key ? json(**key) : json(nullptr);
  };
  f["write_api_key"] = [&platform](const json& args, const EventEmitter&) -> Answer {
    const binding::ArgReader reader("write_api_key", args);
    // A call without the argument, such as {}, stops here and never reaches write_key, so leaving
    // it out by mistake cannot alter the stored key.
    if (!args.is_object() || !args.contains("apiKey")) return std::unexpected(reader.missing("apiKey"));
    auto key = reader.optional_text("apiKey");
    if (!key) return std::unexpected(key.error());
    auto written = platform.secrets.write_key(*key);
    if (!written) return std::unexpected(written.error());
    return json(nullptr);
  };
  return f;
}

}  // namespace vellumbird
