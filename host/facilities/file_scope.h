// Which files the page may read and write: the user's choices since start.
//
// A file the user picked in an open-file dialog or dropped on the window may
// be read for the rest of the run. A path the save-file dialog returned may be
// written once per time the dialog returned it. Grants hold real paths
// (symbolic links, "." and ".." resolved by the caller, file_access.h), so a
// path is compared as what it is, not as it is spelled. No I/O; thread-safe.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace vellumbird {

class FileGrants {
 public:
  void grant_read(std::string real_path);
  bool may_read(std::string_view real_path) const;

  void grant_write(std::string real_path);
  // Uses up one write grant of `real_path`; false when there is none.
  bool take_write(std::string_view real_path);

 private:
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> readable_;
  std::multiset<std::string, std::less<>> writable_;
};

// True for the kernel's and the devices' folders (/proc, /sys, /dev and what
// lies under them), which hold no documents and whose files are not what
// they seem (sizes of 0, reads with side effects).
bool is_system_path(std::string_view real_path);

}  // namespace vellumbird
