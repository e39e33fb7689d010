/*
 * Replaces a file by writing a temporary sibling, flushing it and renaming it over the target. The
 * folder is opened once and its descriptor serves lookup, creation, rename and cleanup, so these
 * all act on the same directory even if its path changes meanwhile. Until the rename succeeds, a
 * guard object removes the temporary file on each early return.
 */
#include "host/common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "host/common/errno_text.h"
#include "host/common/unique_fd.h"

namespace vellumbird {
namespace {

// The temporary file beside the target, removed unless it was renamed.
class TempEntry {
 public:
  TempEntry(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
  TempEntry(const TempEntry&) = delete;
  TempEntry& operator=(const TempEntry&) = delete;
  ~TempEntry() {
    if (!kept_) ::unlinkat(folder_, name_.c_str(), 0);
  }
  const std::string& name() const { return name_; }
  void keep() { kept_ = true; }

 private:
  // Borrowed, not owned: the descriptor must stay open until this object is destroyed.
  int folder_;
  std::string name_;
  bool kept_ = false;
};

// The longest result is 1 + 200 + 12 + 16 + 4 = 233 bytes.
std::string temp_name(std::string_view target, std::mt19937_64& random) {
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
  // Leave room for the additions within a file name's 255 bytes.
  return "." + std::string(target.substr(0, 200)) + ".vellumbird-" + suffix + ".tmp";
}

}  // namespace

std::expected<void, std::string> write_all(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text("cannot write " + path, errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> write_file_atomically(const std::string& path, std::string_view bytes,
                                                       AtomicWriteMode mode) {
  // "/a/b.txt" splits into "/a" and "b.txt", and "/b.txt" into "/" and "b.txt"; "b.txt" alone and
  // "/a/" are refused.
  const auto slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return std::unexpected("not a file path: " + path);
  const std::string folder_path = slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = path.substr(slash + 1);

  UniqueFd folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return std::unexpected(errno_text("cannot open the folder " + folder_path, errno));

  mode_t bits = mode.bits & 07777;
  bool set_bits = mode.exact;
  if (mode.keep_existing) {
    struct stat existing {};
    // A symbolic link is not followed: it is not a regular file, so its bits are not taken, and
    // the rename replaces the link itself.
    if (::fstatat(folder.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode)) {
      bits = existing.st_mode & 07777;
      // Creation applies the umask, so 0664 under umask 022 would come out as 0644; the later
      // fchmod restores it.
      set_bits = true;
    }
  }

  std::mt19937_64 random(std::random_device{}());
  UniqueFd file;
  std::string temp;
  for (int attempt = 0; attempt < 16 && !file; ++attempt) {
    temp = temp_name(name, random);
    // O_EXCL makes a taken name fail with EEXIST, which leads to another random name. With exact,
    // 0640 is created as 0600, so group and others get no access before the final mode is set.
    file.reset(::openat(folder.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        mode.exact ? (bits & 0700) : bits));
    if (!file && errno != EEXIST) return std::unexpected(errno_text("cannot create a file in " + folder_path, errno));
  }
  if (!file) return std::unexpected(errno_text("cannot create a file in " + folder_path, EEXIST));
  TempEntry entry(folder.get(), temp);

  if (auto written = write_all(file.get(), bytes, path); !written) return written;
  if (set_bits && ::fchmod(file.get(), bits) != 0)
    return std::unexpected(errno_text("cannot set the mode of " + path, errno));
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete contents.
  if (::fsync(file.get()) != 0) return std::unexpected(errno_text("cannot flush " + path, errno));
  if (!file.close()) return std::unexpected(errno_text("cannot write " + path, errno));
  if (::renameat(folder.get(), entry.name().c_str(), folder.get(), name.c_str()) != 0)
    return std::unexpected(errno_text("cannot replace " + path, errno));
  entry.keep();
  if (::fsync(folder.get()) != 0) return std::unexpected(errno_text("cannot flush the folder " + folder_path, errno));
  return {};
}

}  // namespace vellumbird
