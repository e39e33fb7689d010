#include "host/common/private_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "host/common/errno_text.h"

namespace vellumbird {
namespace {

constexpr int kMaxDepth = 64;

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, CloseDir>;

bool has_bits(const struct stat& info, mode_t bits) { return (info.st_mode & 07777) == bits; }

// Sets `name` in `folder` to `bits` without following a link: glibc does
// this through an O_PATH descriptor, so the mode never lands on a link's
// target.
bool set_bits_at(int folder, const char* name, mode_t bits) {
  return ::fchmodat(folder, name, bits, AT_SYMLINK_NOFOLLOW) == 0;
}

class TreeWalk {
 public:
  explicit TreeWalk(PrivateTreeReport& report) : report_(report) {}

  // Tightens what `folder` (open, already 0700) holds; `path` names it in failures.
  void walk(int folder_fd, const std::string& path, int depth) {
    DirHandle dir(::fdopendir(folder_fd));
    if (!dir) {
      fail(path, errno);
      ::close(folder_fd);
      return;
    }
    const int folder = ::dirfd(dir.get());
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir.get());
      if (!entry) {
        if (errno != 0) fail(path, errno);
        return;
      }
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      const std::string entry_path = path + "/" + name;
      struct stat info {};
      if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) fail(entry_path, errno);  // gone since the listing: nothing to tighten
        continue;
      }
      if (S_ISREG(info.st_mode)) {
        tighten(folder, name, info, kPrivateFileBits, entry_path);
      } else if (S_ISDIR(info.st_mode)) {
        if (depth + 1 > kMaxDepth) {
          report_.failures.push_back(entry_path + ": deeper than " + std::to_string(kMaxDepth) + " folders");
          continue;
        }
        // The mode first: a folder left unreadable can be opened only after it.
        if (!tighten(folder, name, info, kPrivateFolderBits, entry_path)) continue;
        const int child = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
          if (errno != ENOENT) fail(entry_path, errno);
          continue;
        }
        walk(child, entry_path, depth + 1);
      }
      // Links, sockets, FIFOs and devices keep their modes.
    }
  }

  // Sets `name` to `bits` unless it has them; false when that failed.
  bool tighten(int folder, const char* name, const struct stat& info, mode_t bits, const std::string& path) {
    if (has_bits(info, bits)) return true;
    if (!set_bits_at(folder, name, bits)) {
      if (errno != ENOENT) fail(path, errno);
      return false;
    }
    ++report_.tightened;
    return true;
  }

 private:
  void fail(const std::string& path, int error) { report_.failures.push_back(errno_text(path, error)); }

  PrivateTreeReport& report_;
};

// The folder and its missing parents, each new one 0700 (the XDG folders' own mode).
std::expected<void, std::string> make_folders(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') return std::unexpected("not an absolute folder path: " + folder);
  if (g_mkdir_with_parents(folder.c_str(), static_cast<int>(kPrivateFolderBits)) != 0)
    return std::unexpected(errno_text("cannot make the folder " + folder, errno));
  return {};
}

}  // namespace

mode_t restrict_new_files() { return ::umask(kPrivateUmask); }

AtomicWriteMode user_file_mode(mode_t user_umask) {
  return AtomicWriteMode{.bits = static_cast<mode_t>(0666 & ~user_umask), .keep_existing = true, .exact = true};
}

std::expected<void, std::string> make_private_folder(const std::string& folder) {
  if (auto made = make_folders(folder); !made) return made;
  if (::chmod(folder.c_str(), kPrivateFolderBits) != 0)
    return std::unexpected(errno_text("cannot make the folder private: " + folder, errno));
  return {};
}

std::expected<UniqueFd, std::string> open_private_folder(const std::string& folder) {
  if (auto made = make_folders(folder); !made) return std::unexpected(made.error());
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // ELOOP / ENOTDIR: a symbolic link where the folder should be; someone else's target is not ours to use.
  if (!fd) return std::unexpected(errno_text("cannot open the folder " + folder, errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(errno_text("cannot open the folder " + folder, errno));
  if (info.st_uid != ::geteuid()) return std::unexpected("the folder belongs to another user: " + folder);
  if (!has_bits(info, kPrivateFolderBits) && ::fchmod(fd.get(), kPrivateFolderBits) != 0)
    return std::unexpected(errno_text("cannot make the folder private: " + folder, errno));
  return fd;
}

std::expected<PrivateTreeReport, std::string> make_tree_private(const std::string& root) {
  PrivateTreeReport report;
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return report;
    return std::unexpected(errno_text("cannot open the folder " + root, errno));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(errno_text("cannot read the folder " + root, error));
  }
  if (!has_bits(info, kPrivateFolderBits)) {
    if (::fchmod(fd, kPrivateFolderBits) == 0)
      ++report.tightened;
    else
      report.failures.push_back(errno_text(root, errno));
  }
  TreeWalk(report).walk(fd, root, 0);
  return report;
}

}  // namespace vellumbird
