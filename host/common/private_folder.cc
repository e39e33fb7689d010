/*
 * Opens a folder that belongs to the effective user with mode 0700, making it and its missing
 * parents first. The owner check and the mode change work on the open descriptor, so they concern
 * the same folder that is returned, even if the path is renamed meanwhile.
 */
#include "host/common/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/common/errno_text.h"

namespace vellumbird {
namespace {

std::expected<void, std::string> make_folders(const std::string& folder) {
  struct stat info {};
  // stat follows links, so a parent may be a link to a folder; the open in open_private_folder
  // refuses one at the last component.
  if (::stat(folder.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) return std::unexpected("not a folder: " + folder);
    return {};
  }
  const auto slash = folder.rfind('/');
  // The recursion ends at an existing ancestor; slash > 0 keeps /a from asking for an empty
  // parent.
  if (slash != std::string::npos && slash > 0)
    if (auto parent = make_folders(folder.substr(0, slash)); !parent) return parent;
  // EEXIST is accepted because another process may have made the folder since the stat.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(errno_text("cannot make the folder " + folder, errno));
  return {};
}

}  // namespace

std::expected<UniqueFd, std::string> open_private_folder(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') return std::unexpected("not an absolute folder: " + folder);
  if (auto made = make_folders(folder); !made) return std::unexpected(made.error());
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // ELOOP / ENOTDIR: a symbolic link where the folder should be; someone else's target is not ours to use.
  if (!fd) return std::unexpected(errno_text("cannot open the folder " + folder, errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(errno_text("cannot open the folder " + folder, errno));
  if (info.st_uid != ::geteuid()) return std::unexpected("the folder belongs to another user: " + folder);
  if ((info.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0)
    return std::unexpected(errno_text("cannot make the folder private: " + folder, errno));
  return fd;
}

}  // namespace vellumbird
