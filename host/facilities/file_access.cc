/*
 * Gives the page file access limited to what the user chose. A path from a dialog is resolved to
 * its real path and recorded in the caller's FileGrants; a later request is resolved the same way
 * and looked up there, so a grant must come before the request it serves. Reads of bytes then
 * check type, file system and size on the opened descriptor. Writes use up one grant, check the
 * target and its folder, and hand over to the atomic writer. Failures are returned as texts.
 */
#include "host/facilities/file_access.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "host/common/atomic_file.h"
#include "host/common/errno_text.h"
#include "host/common/path_text.h"
#include "host/common/unique_fd.h"
#include "host/documents/document_reader.h"

namespace vellumbird {
namespace {

// The order matters: front() needs a non-empty view, and a NUL has to be found before c_str()
// hides what follows it, as `/a` followed by NUL and `.pdf` would reach the system as `/a`.
std::expected<void, std::string> check_path_text(std::string_view path) {
  if (path.empty()) return std::unexpected(std::string("path is empty"));
  if (has_nul_character(path)) return std::unexpected(std::string(kPathHasNul));
  if (path.front() != '/') return std::unexpected("path is not absolute: " + std::string(path));
  return {};
}

std::expected<std::string, std::string> real_path_of(const std::string& path) {
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, Free> resolved(::realpath(path.c_str(), nullptr));
  if (!resolved) return std::unexpected(errno_text("cannot resolve " + path, errno));
  return std::string(resolved.get());
}

// Why a file of this type is refused, or empty for a regular file.
std::string_view refused_type(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "is a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISSOCK(mode)) return "is a socket";
  return "is not a regular file";
}

// Asks the open descriptor, so /proc or /sys mounted under some other path is recognised too,
// which a look at the path's text would miss.
bool on_system_file_system(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  return fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC;
}

std::unexpected<std::string> refuse(std::string_view reason, std::string_view path) {
  return std::unexpected(std::string(reason) + ": " + std::string(path));
}

constexpr int kNotBase64 = -1;

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return kNotBase64;
}

}  // namespace

std::expected<std::string, std::string> decode_base64(std::string_view text, std::size_t limit) {
  if (text.size() % 4 != 0) return std::unexpected(std::string("base64 length is not a multiple of 4"));
  // Just the last one or two `=` count as padding; an `=` elsewhere stays among the digits and
  // fails the alphabet check, as `A===` does at index 1.
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  const std::size_t size = text.size() / 4 * 3 - padding;
  // Checked from the length alone, before memory is reserved. For `UEs=` the size is 4 / 4 * 3 - 1
  // = 2.
  if (size > limit) return std::unexpected("data is larger than " + std::to_string(limit >> 20) + " MiB");
  std::string bytes;
  bytes.reserve(size);
  const std::size_t digits = text.size() - padding;
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int value = base64_value(text[i]);
    if (value == kNotBase64)
      return std::unexpected("base64 holds a character outside its alphabet at " + std::to_string(i));
    group = (group << 6) | static_cast<std::uint32_t>(value);
    // Four digits of 6 bits make 24 bits, three bytes: `UEsD` has the values 20, 4, 44, 3, so
    // group is 0x504B03. The casts keep the low 8 bits of each shift.
    if (i % 4 == 3) {
      bytes.push_back(static_cast<char>(group >> 16));
      bytes.push_back(static_cast<char>(group >> 8));
      bytes.push_back(static_cast<char>(group));
      group = 0;
    }
  }
  // The last group before the padding: 3 digits give 2 bytes, 2 give 1.
  const std::uint32_t unused = padding == 1 ? 0x3u : 0xFu;
  if (padding > 0) {
    // Three digits carry 18 bits for 16 and two carry 12 for 8, so 2 or 4 bits are left over. They
    // must be zero so that one byte string has one spelling: `UEs=` ends in 44 (101100) and
    // passes, `UEt=` in 45 (101101) and fails.
    if ((group & unused) != 0) return std::unexpected(std::string("base64 ends with bits that are not zero"));
    if (padding == 1) {
      group >>= 2;
      bytes.push_back(static_cast<char>(group >> 8));
      bytes.push_back(static_cast<char>(group));
    } else {
      bytes.push_back(static_cast<char>(group >> 4));
    }
  }
  return bytes;
}

std::expected<std::string, std::string> resolve_real_path(std::string_view path) {
  if (auto ok = check_path_text(path); !ok) return std::unexpected(ok.error());
  return real_path_of(std::string(path));
}

std::expected<std::string, std::string> resolve_save_path(std::string_view path) {
  if (auto ok = check_path_text(path); !ok) return std::unexpected(ok.error());
  const std::string text(path);
  struct stat entry {};
  // lstat does not follow a final link, so a link that leads nowhere goes to realpath and fails
  // there instead of being taken for a new file name.
  if (::lstat(text.c_str(), &entry) == 0) return real_path_of(text);
  if (errno != ENOENT) return std::unexpected(errno_text("cannot resolve " + text, errno));
  // A file yet to be made: its folder must exist.
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  const auto slash = trimmed.rfind('/');
  const std::string name(trimmed.substr(slash + 1));
  if (name.empty() || name == "." || name == "..") return refuse("not a file path", path);
  const std::string folder = slash == 0 ? "/" : std::string(trimmed.substr(0, slash));
  auto real_folder = real_path_of(folder);
  if (!real_folder) return std::unexpected(real_folder.error());
  // Joining onto `/` without this case would give `//name`, which differs from the spelling a
  // later lookup of the existing file gives.
  return (*real_folder == "/" ? "" : *real_folder) + "/" + name;
}

std::expected<void, std::string> grant_chosen_read(FileGrants& grants, std::string_view path) {
  auto real = resolve_real_path(path);
  if (!real) return std::unexpected(real.error());
  // The grant holds the path resolved now, so a link that is pointed elsewhere afterwards resolves
  // to a path this grant does not cover.
  grants.grant_read(std::move(*real));
  return {};
}

std::expected<void, std::string> grant_chosen_write(FileGrants& grants, std::string_view path) {
  auto real = resolve_save_path(path);
  if (!real) return std::unexpected(real.error());
  grants.grant_write(std::move(*real));
  return {};
}

std::expected<std::string, std::string> chosen_read_path(const FileGrants& grants, std::string_view path) {
  auto real = resolve_real_path(path);
  if (!real) {
    // A path that does not resolve was not chosen either; say so first.
    if (check_path_text(path)) return refuse("path was not chosen by the user", path);
    return std::unexpected(real.error());
  }
  if (!grants.may_read(*real)) return refuse("path was not chosen by the user", path);
  if (is_system_path(*real)) return refuse("system folders are refused", path);
  return real;
}

std::expected<std::string, std::string> read_chosen_file(const FileGrants& grants, std::string_view path,
                                                         std::size_t limit) {
  auto real = chosen_read_path(grants, path);
  if (!real) return std::unexpected(real.error());

  struct stat info {};
  if (::stat(real->c_str(), &info) != 0) return std::unexpected(errno_text("cannot read " + *real, errno));
  if (auto why = refused_type(info.st_mode); !why.empty()) return refuse(why, path);

  // O_NONBLOCK: a FIFO swapped in after the check does not hang the open.
  UniqueFd file(::open(real->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
  if (!file) return std::unexpected(errno_text("cannot read " + *real, errno));
  // The path may lead to another file than at the stat above, so type and size are taken again
  // from the descriptor that is read.
  if (::fstat(file.get(), &info) != 0) return std::unexpected(errno_text("cannot read " + *real, errno));
  if (auto why = refused_type(info.st_mode); !why.empty()) return refuse(why, path);
  if (on_system_file_system(file.get())) return refuse("system folders are refused", path);
  const std::string cap = std::to_string(limit >> 20) + " MiB";
  if (static_cast<std::size_t>(info.st_size) > limit) return refuse("file is larger than " + cap, path);

  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t filled = 0;
  for (;;) {
    // A full buffer has to grow before the next read, since asking for 0 bytes returns 0 and would
    // pass for the end of the file. One byte past the limit is enough: with limit 1000 and 1000
    // bytes read it grows to 1001, and then a read of 0 means the end, while one more byte brings
    // the refusal.
    if (filled == bytes.size()) {
      if (bytes.size() > limit) return refuse("file is larger than " + cap, path);
      bytes.resize(std::min(limit + 1, bytes.size() + 65536));  // the file grew since fstat
    }
    const ssize_t n = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text("cannot read " + *real, errno));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  if (bytes.size() > limit) return refuse("file is larger than " + cap, path);
  return bytes;
}

std::expected<DocumentText, std::string> read_chosen_document(const FileGrants& grants, PdfState* pdf,
                                                              const std::string& path) {
  auto real = chosen_read_path(grants, path);
  if (!real) return std::unexpected(real.error());
  return read_document(pdf, path, *real);
}

std::expected<void, std::string> write_chosen_file(FileGrants& grants, std::string_view path, std::string_view contents,
                                                   AtomicWriteMode mode) {
  auto real = resolve_save_path(path);
  if (!real) {
    if (check_path_text(path)) return refuse("path was not returned by the save dialog", path);
    return std::unexpected(real.error());
  }
  // The grant is spent here, so a refusal or a failed write after this point needs a new answer
  // from the save dialog.
  if (!grants.take_write(*real)) return refuse("path was not returned by the save dialog", path);
  if (is_system_path(*real)) return refuse("system folders are refused", path);

  struct stat info {};
  // `real` was resolved a moment ago, so a link found here is newer and is refused as no regular
  // file; a missing target is a new file.
  if (::lstat(real->c_str(), &info) == 0) {
    if (auto why = refused_type(info.st_mode); !why.empty()) return refuse(why, path);
  } else if (errno != ENOENT) {
    return std::unexpected(errno_text("cannot write " + *real, errno));
  }
  // For `/x.md` rfind gives 0, and the minimum of 1 keeps `/` as the folder instead of an empty
  // text.
  const std::string folder = real->substr(0, std::max<std::size_t>(real->rfind('/'), 1));
  UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_fd) return std::unexpected(errno_text("cannot open the folder " + folder, errno));
  if (on_system_file_system(folder_fd.get())) return refuse("system folders are refused", path);
  return write_file_atomically(*real, contents, mode);
}

std::expected<void, std::string> write_chosen_bytes(FileGrants& grants, std::string_view path, std::string_view base64,
                                                    AtomicWriteMode mode, std::size_t limit) {
  auto bytes = decode_base64(base64, limit);
  if (!bytes) return std::unexpected("cannot write " + std::string(path) + ": " + bytes.error());
  return write_chosen_file(grants, path, *bytes, mode);
}

}  // namespace vellumbird
