// The interface language as the host knows it: the page tells it which one
// the user chose, and the host's own words on screen (file dialogs, tray
// menu) follow; a page that follows the system asks for the session's.
//
//   session_language        {}                       -> "zh-CN" | "en"
//   set_interface_language  {language: "zh-CN"|"en"} -> null
//
// Until the page says otherwise the host speaks Chinese, the default.
// Threads: current() from any thread; the facilities run on workers and
// apply the change on the main thread; close() on the main thread once the
// main loop has ended.
#pragma once

#include <atomic>
#include <functional>

#include "host/commands/command_service.h"
#include "host/facilities/main_calls.h"
#include "host/platform/interface_texts.h"

namespace vellumbird {

class InterfaceLanguageFacilities {
 public:
  // `apply` shows the host's words in the new language; called on the main thread.
  explicit InterfaceLanguageFacilities(std::function<void(InterfaceLanguage)> apply) : apply_(std::move(apply)) {}

  Facilities facilities();
  InterfaceLanguage current() const { return language_.load(); }
  void close() { main_.close(); }

 private:
  std::function<void(InterfaceLanguage)> apply_;
  std::atomic<InterfaceLanguage> language_{InterfaceLanguage::chinese};
  MainCalls main_;
};

}  // namespace vellumbird
