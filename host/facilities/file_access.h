// The page's file access: reading the bytes of a file the user chose and
// writing a text file to the path the save dialog returned, within the
// grants of file_scope.h.
//
// Paths must be absolute and free of NUL characters. Before a path is
// checked against the grants it is resolved to its real path: an existing
// path whole, a path that does not exist yet (a new file to save) through its
// folder. Reads and writes refuse folders, devices, FIFOs, sockets and the
// system folders (/proc, /sys, /dev); reads stop at a size cap. Writes are
// atomic (atomic_file.h). Thread-safe.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "host/facilities/file_scope.h"

namespace vellumbird {

inline constexpr std::size_t kMaxReadBytes = std::size_t{64} << 20;  // 64 MiB

// The real path of an existing `path`, or why it has none.
std::expected<std::string, std::string> resolve_real_path(std::string_view path);
// The same for a path to save to, which may not exist yet: then its folder
// is resolved and its name kept.
std::expected<std::string, std::string> resolve_save_path(std::string_view path);

// Grants reading `path` (chosen in an open dialog or dropped); fails when it
// does not resolve.
std::expected<void, std::string> grant_chosen_read(FileGrants& grants, std::string_view path);
// Grants one write of `path` (returned by the save dialog).
std::expected<void, std::string> grant_chosen_write(FileGrants& grants, std::string_view path);

// The bytes of a file the user chose, at most `limit` of them.
std::expected<std::string, std::string> read_chosen_file(const FileGrants& grants, std::string_view path,
                                                         std::size_t limit = kMaxReadBytes);

// Writes `contents` to a path the save dialog returned, using up that grant.
std::expected<void, std::string> write_chosen_file(FileGrants& grants, std::string_view path,
                                                   std::string_view contents);

}  // namespace vellumbird
