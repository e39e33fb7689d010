// What the page may ask of a file dialog: a title, a proposed file name and
// filters of file-name extensions. The rules here are shared by every
// platform's dialogs (host/platform/file_dialogs.h); the toolkit sees only
// requests that passed them. Pure functions; thread-safe.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vellumbird {

struct FileFilter {
  std::string name;                     // shown in the dialog's filter list
  std::vector<std::string> extensions;  // without the dot ("md", "tar.gz"); "*" for every file
};

struct FileDialogRequest {
  std::string title;
  std::optional<std::string> default_name;  // save dialogs: the proposed file name
  std::vector<FileFilter> filters;          // none: every file
};

enum class DialogKind { open, save };

inline constexpr std::size_t kMaxDialogTitle = 200;   // characters
inline constexpr std::size_t kMaxFilters = 20;
inline constexpr std::size_t kMaxExtensions = 20;     // per filter
inline constexpr std::size_t kMaxExtensionLength = 32;

// The request of `facility` from its JSON arguments {title?, defaultName?
// (save only), filters?: [{name, extensions: [...]}]}, checked; an absent
// title becomes the dialog's own ("打开文件", "保存文件"). A leading dot of an
// extension is dropped.
std::expected<FileDialogRequest, std::string> read_dialog_request(std::string_view facility, DialogKind kind,
                                                                  const nlohmann::json& args);

// Checks a request made in code: the same rules as read_dialog_request.
std::expected<void, std::string> check_dialog_request(const FileDialogRequest& request);

// The file-name pattern of an extension, matching any letter case:
// "md" -> "*.[mM][dD]", "*" -> "*".
std::string extension_pattern(std::string_view extension);

}  // namespace vellumbird
