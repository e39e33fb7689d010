// The main window "main": a frameless toolkit window holding the web view
// that shows the application's page. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellumbird {

struct MainWindowConfig {
  std::string data_dir;  // local storage and other site data
  std::string cache_dir;
  std::string bridge_script;  // injected at document start into the top frame
  bool automation = false;    // a WebDriver started the process
};

struct PageHooks {
  // A message the page posted, with the top frame's current address.
  std::function<void(std::string_view envelope, std::string_view page_uri)> on_message{};
  // The view began loading a document.
  std::function<void()> on_load_started{};
  // The system asks the window to close (Alt+F4, the taskbar). Returns true
  // to cancel the close.
  std::function<bool()> on_close_request{};
  // Files dropped on the window, as local paths, in drop order.
  std::function<void(std::vector<std::string> paths)> on_files_dropped{};
};

class MainWindow {
 public:
  virtual ~MainWindow() = default;

  // Loads the application's page and shows the window.
  virtual void open() = 0;
  // Hands `message` (text) to the page's receiver, window.__vellumbirdReceive
  // in the main world, as a string argument: data, never script.
  virtual void deliver(const std::string& message) = 0;

  // Window state and operations. A failed query answers false; a failed
  // operation is ignored.
  virtual bool is_visible() const = 0;
  virtual bool is_minimized() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void restore() = 0;
  virtual void focus() = 0;
  virtual void minimize() = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  virtual bool is_maximized() const = 0;
  // Moves the window with the pointer, as a drag on a title bar would.
  virtual void start_drag() = 0;
};

// Creates the window (hidden until open()). `hooks` are called on the main thread.
std::unique_ptr<MainWindow> create_main_window(const MainWindowConfig& config, PageHooks hooks);

}  // namespace vellumbird
