// What the program keeps for itself under the user's folders is the user's
// alone: files 0600, folders 0700. Three pieces serve that:
//
// - restrict_new_files() sets the process's umask to 077 once at start, so
//   every file made afterwards, by the host or by the web engine's processes
//   (they inherit the umask), is private from its first byte.
// - make_private_folder() makes one of the program's own folders 0700;
//   open_private_folder() does so and opens it for lookups inside it.
// - make_tree_private() tightens what an earlier version left behind.
//
// Files the user saves through a dialog are the user's documents, not the
// program's data: they get the mode the user's own umask gives
// (user_file_mode()), never the program's private one.
//
// Thread-safety: restrict_new_files() changes process-wide state and belongs
// at the start of main, before other threads make files. The rest is
// thread-safe.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "host/common/atomic_file.h"
#include "host/common/unique_fd.h"

namespace vellumbird {

inline constexpr mode_t kPrivateUmask = 077;
inline constexpr mode_t kPrivateFileBits = 0600;
inline constexpr mode_t kPrivateFolderBits = 0700;

// Sets the umask to 077 and returns the umask the process had before (the
// user's, to be used where user files are written).
mode_t restrict_new_files();

// How a file the user chose to save is written, for a process started with
// `user_umask`: a new file gets 0666 less that umask, an existing one keeps
// its own mode.
AtomicWriteMode user_file_mode(mode_t user_umask);

// Makes `folder` (absolute) with mode 0700 when it is missing, its missing
// parents 0700 too (the XDG folders' own mode), and sets an existing
// `folder` to 0700. Fails when a part of the path is no folder or cannot be
// made. A symbolic link at `folder` itself is left alone (the user put it
// there); the folder it names is made private.
std::expected<void, std::string> make_private_folder(const std::string& folder);

// Makes `folder` (absolute) and its missing parents as make_private_folder
// does, then opens `folder` itself without following a symbolic link: it
// must be a folder owned by this user, and its mode becomes 0700 if it was
// anything else. The answer is the open folder, for lookups that stay inside
// it (openat...).
std::expected<UniqueFd, std::string> open_private_folder(const std::string& folder);

struct PrivateTreeReport {
  std::size_t tightened = 0;          // entries whose mode was changed
  std::vector<std::string> failures;  // entries that could not be read or changed, with why
};

// Walks the tree under `root` and sets every regular file to 0600 and every
// folder to 0700, `root` included. Symbolic links are never followed nor
// changed, and other entries (sockets, FIFOs, devices) are left as they are.
// An entry that vanishes during the walk is skipped without a failure. Fails
// only when `root` cannot be opened as a folder; a missing `root` is nothing
// to tighten. The walk stops descending at a depth of 64 folders.
std::expected<PrivateTreeReport, std::string> make_tree_private(const std::string& root);

}  // namespace vellumbird
