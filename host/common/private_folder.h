// Folders of the user's own data that no one else may read: made with mode
// 0700 (missing parents too), and tightened to 0700 when they exist with
// wider bits. Thread-safe (each call works on its own descriptors).
#pragma once

#include <expected>
#include <string>

#include "host/common/unique_fd.h"

namespace vellumbird {

// Makes `folder` (absolute) and its missing parents, each new one with mode
// 0700, then opens `folder` itself without following a symbolic link. It
// must be a folder owned by this user; its mode becomes 0700 if it was wider.
// The answer is the open folder, for lookups that stay inside it (openat...).
std::expected<UniqueFd, std::string> open_private_folder(const std::string& folder);

}  // namespace vellumbird
