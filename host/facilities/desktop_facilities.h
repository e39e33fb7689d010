// The platform facilities the front end calls by name beside the five
// commands: window controls, file dialogs, file access within the user's
// choices, the default-handler opener, HTTP GET under the release server,
// exit, version and system names, and the API key in the secret store.
//
//   window_minimize, window_maximize, window_unmaximize, window_hide,
//   window_start_drag                 {}                    -> null
//   window_is_maximized               {}                    -> bool
//   dialog_open_file   {title?, filters?: [{name, extensions: [..]}]} -> path | null
//   dialog_save_file   {title?, defaultName?, filters?}     -> path | null
//   read_file_bytes    {path}                -> base64 of the file's bytes
//   write_text_file    {path, contents}      -> null
//   write_file_bytes   {path, data}          -> null (data: the bytes in base64)
//   open_url           {url}                 -> null
//   http_get           {url}                 -> {status, body}
//   exit               {code}                -> null (the process then ends)
//   app_version        {}                    -> "1.0.2"
//   release_base       {}                    -> the release server's base address
//   os_info            {}                    -> {os, arch}
//   read_api_key       {}                    -> text | null
//   write_api_key      {apiKey: text | null} -> null
// and the event "files_dropped" {paths: [...]} (files_dropped() below).
//
// Scopes: read_file_bytes reads only files picked in the open dialog or
// dropped on the window since start; write_text_file and write_file_bytes
// write only to a path the save dialog returned, once per return
// (file_access.h). open_url opens
// only http and https addresses; http_get reaches only the release server
// (address_scope.h). One file dialog at a time.
//
// Threads: facilities run on workers; the window and the dialogs are reached
// on the main thread through MainCalls. files_dropped() and close(): the main
// thread. The services must outlive every facility call (close(), then the
// task runner's wait, then destruction).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/commands/command_service.h"
#include "host/common/atomic_file.h"
#include "host/facilities/file_scope.h"
#include "host/facilities/main_calls.h"
#include "host/facilities/release_client.h"
#include "host/platform/file_dialogs.h"
#include "host/platform/interface_texts.h"
#include "host/platform/main_window.h"
#include "host/platform/opener.h"
#include "host/platform/secret_store.h"

namespace vellumbird {

struct DesktopPlatform {
  // The main window, or null before it exists and after it is gone. Called
  // on the main thread only.
  std::function<MainWindow*()> window;
  FileDialogs& dialogs;  // main thread only
  Opener& opener;
  SecretStore& secrets;
  // Ends the process with `code`; called on the main thread.
  std::function<void(int code)> exit;
  // The language of the dialogs' own words; any thread. None: Chinese.
  std::function<InterfaceLanguage()> language{};
};

struct DesktopSettings {
  std::string version;                             // the program's version, "1.0.2"
  std::string release_base{built_release_base()};  // the release server's base address
  ReleaseLimits http_limits{};
  // How write_text_file and write_file_bytes make the user's files: with the mode the user's
  // umask gives (private_files.h), not the program's private one.
  AtomicWriteMode user_files{};
};

class DesktopServices {
 public:
  DesktopServices(DesktopPlatform platform, DesktopSettings settings);
  DesktopServices(const DesktopServices&) = delete;
  DesktopServices& operator=(const DesktopServices&) = delete;

  // Files dropped on the window: each is granted for reading, and the answer
  // is the payload of the event "files_dropped": {"paths": [...]}, the paths
  // as dropped, in drop order.
  nlohmann::json files_dropped(std::vector<std::string> paths);

  // The main loop has ended: waits on it end and later window and dialog
  // calls fail. Call before waiting for the task runner.
  void close() { main_.close(); }

  FileGrants& grants() { return grants_; }

 private:
  friend Facilities make_desktop_facilities(DesktopServices& services);

  DesktopPlatform platform_;
  DesktopSettings settings_;
  std::expected<ReleaseClient, std::string> release_;
  FileGrants grants_;
  MainCalls main_;
  std::atomic<bool> dialog_open_{false};
};

// The facilities by name; `services` must outlive every call made through them.
Facilities make_desktop_facilities(DesktopServices& services);

}  // namespace vellumbird
