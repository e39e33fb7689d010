/*
 * Keeps the key as the whole content of one file, api-key, in the folder given to the store.
 * Reading opens the file first and then examines the open descriptor, so the checks and the bytes
 * concern the same file. Writing prepares the private folder before replacing the file, and
 * removing unlinks the file and then syncs the folder.
 */
#include "host/platform/key_file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/common/atomic_file.h"
#include "host/common/errno_text.h"
#include "host/common/private_folder.h"
#include "host/common/unique_fd.h"

namespace vellumbird {

std::optional<std::string> key_file_folder(const char* xdg_config_home, const char* home) {
  // The XDG rules: a relative XDG_CONFIG_HOME is ignored.
  if (xdg_config_home && xdg_config_home[0] == '/') return std::string(xdg_config_home) + "/vellumbird";
  // An empty variable fails the leading-slash test just as a relative path does.
  if (home && home[0] == '/') return std::string(home) + "/.config/vellumbird";
  return std::nullopt;
}

std::expected<std::optional<std::string>, std::string> KeyFileStore::read_key() {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path. O_NONBLOCK keeps the open
  // from waiting on a FIFO without a writer, so that the file-type check below is reached.
  UniqueFd file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
  if (!file) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(errno_text("cannot read the key file " + path_, errno));
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(errno_text("cannot read the key file " + path_, errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected("the key file is not a regular file: " + path_);
  if (static_cast<std::size_t>(info.st_size) > kMaxKeyBytes)
    return std::unexpected("the key file is larger than 64 KiB: " + path_);
  // The spare byte tells a file of exactly 65536 bytes from one that grew past the limit after
  // fstat.
  std::string key(kMaxKeyBytes + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    const ssize_t n = ::read(file.get(), key.data() + filled, key.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text("cannot read the key file " + path_, errno));
    }
    // filled advances only when bytes arrived; the loop ends at end of file or with the buffer
    // full, so read is not asked for zero bytes.
    if (n == 0 || (filled += static_cast<std::size_t>(n)) == key.size()) break;
  }
  if (filled > kMaxKeyBytes) return std::unexpected("the key file is larger than 64 KiB: " + path_);
  key.resize(filled);
  return key;
}

std::expected<void, std::string> KeyFileStore::store_key_impl(const std::string& key) {
  if (key.size() > kMaxKeyBytes) return std::unexpected(std::string("the API key is longer than 64 KiB"));
  if (auto folder = open_private_folder(folder_); !folder) return std::unexpected(folder.error());
  // The mode does not come from the file being replaced, so an old 0644 file ends up 0600.
  return write_file_atomically(path_, key, AtomicWriteMode{.bits = 0600, .keep_existing = false, .exact = true});
}

std::expected<void, std::string> KeyFileStore::remove_key_impl() {
  if (::unlink(path_.c_str()) != 0) {
    // A key that is already gone counts as removed.
    if (errno == ENOENT) return {};
    return std::unexpected(errno_text("cannot remove the key file " + path_, errno));
  }
  // Syncing the folder makes the removal itself last through a crash. It is best effort: the file
  // is already unlinked, so a failure here is not reported.
  UniqueFd folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.get());
  return {};
}

}  // namespace vellumbird
