// Atomic replacement of a file's contents: readers see the old file or the
// new one whole, never a part, and a crash leaves one of the two.
// Thread-safe (each call works on its own temporary file).
#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <string_view>

namespace vellumbird {

struct AtomicWriteMode {
  mode_t bits = 0666;         // permission bits of a new file; the process's umask applies
  bool keep_existing = true;  // a file already at the path keeps its own bits
  bool exact = false;         // set `bits` exactly, umask or not (a private file)
};

// Writes all of `bytes` to the open file `fd` at its offset, going on after
// short writes and interruptions; failures name `path`.
std::expected<void, std::string> write_all(int fd, std::string_view bytes, const std::string& path);

// Writes `bytes` to `path` (absolute, its folder existing): a temporary file
// in the same folder, written and flushed to disk, renamed over `path`, then
// the folder flushed. On failure the temporary file is removed and `path` is
// left as it was.
std::expected<void, std::string> write_file_atomically(const std::string& path, std::string_view bytes,
                                                       AtomicWriteMode mode = {});

}  // namespace vellumbird
