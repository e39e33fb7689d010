// What a file dialog may be asked to show: a title, a proposed file name and
// filters of file-name extensions, and the rules every platform's dialogs
// (host/platform/file_dialogs.h) check before the toolkit sees a request.
// Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumbird {

struct FileFilter {
  std::string name;                     // shown in the dialog's filter list
  std::vector<std::string> extensions;  // without the dot ("md", "tar.gz"); "*" for every file
};

struct FileDialogRequest {
  std::string title;
  std::optional<std::string> default_name;  // save dialogs: the proposed file name
  std::vector<FileFilter> filters;          // none: every file
  // The buttons, in the interface language; empty: the toolkit's own.
  std::string accept_label;
  std::string cancel_label;
};

enum class DialogKind { open, save };

inline constexpr std::size_t kMaxDialogTitle = 200;  // characters
inline constexpr std::size_t kMaxFilters = 20;
inline constexpr std::size_t kMaxExtensions = 20;  // per filter
inline constexpr std::size_t kMaxExtensionLength = 32;

// Checks a request: valid UTF-8 labels without control characters within
// their lengths, a proposed name that is one file name, at most kMaxFilters
// filters of 1 to kMaxExtensions extensions of letters, digits and _ - + .
// Fails with the reason.
std::expected<void, std::string> check_dialog_request(const FileDialogRequest& request);

// The file-name pattern of an extension, matching any letter case:
// "md" -> "*.[mM][dD]", "*" -> "*".
std::string extension_pattern(std::string_view extension);

}  // namespace vellumbird
