// Native open-file and save-file dialogs, transient for the main window.
//
// Main thread only. A dialog is shown at once and the call returns; the
// user's answer arrives later through `done`, on the main thread, exactly
// once: the chosen local path, nothing when the user cancelled, or why the
// dialog could not be shown. Requests are checked by the shared rules of
// host/platform/file_dialog_request.h before a platform sees them. Destroying
// the dialogs closes those still open, answering nothing.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/platform/file_dialog_request.h"

namespace vellumbird {

using DialogAnswer = std::expected<std::optional<std::string>, std::string>;
using DialogDone = std::function<void(DialogAnswer)>;

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;

  void open_file(const FileDialogRequest& request, DialogDone done) {
    show(DialogKind::open, request, std::move(done));
  }
  void save_file(const FileDialogRequest& request, DialogDone done) {
    show(DialogKind::save, request, std::move(done));
  }

 protected:
  // Called with a request that passed check_dialog_request.
  virtual void show_impl(DialogKind kind, const FileDialogRequest& request, DialogDone done) = 0;

 private:
  void show(DialogKind kind, const FileDialogRequest& request, DialogDone done) {
    if (auto checked = check_dialog_request(request); !checked) {
      done(std::unexpected("file dialog refused: " + checked.error()));
      return;
    }
    show_impl(kind, request, std::move(done));
  }
};

// The toolkit's dialogs (GtkFileChooserNative on Linux).
std::unique_ptr<FileDialogs> create_file_dialogs();

}  // namespace vellumbird
