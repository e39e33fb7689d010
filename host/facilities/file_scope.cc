/*
 * Keeps the read and write grants under one mutex; take_write finds and erases under a single
 * lock, so two threads cannot spend the same grant.
 */
#include "host/facilities/file_scope.h"

namespace vellumbird {

void FileGrants::grant_read(std::string real_path) {
  std::lock_guard lock(mutex_);
  readable_.insert(std::move(real_path));
}

bool FileGrants::may_read(std::string_view real_path) const {
  std::lock_guard lock(mutex_);
  return readable_.contains(real_path);
}

void FileGrants::grant_write(std::string real_path) {
  std::lock_guard lock(mutex_);
  writable_.insert(std::move(real_path));
}

bool FileGrants::take_write(std::string_view real_path) {
  std::lock_guard lock(mutex_);
  auto it = writable_.find(real_path);
  if (it == writable_.end()) return false;
  // Erasing by iterator takes one grant; erasing by value would drop all equal ones.
  writable_.erase(it);
  return true;
}

bool is_system_path(std::string_view real_path) {
  for (std::string_view folder : {"/proc", "/sys", "/dev"}) {
    if (real_path == folder) return true;
    // The next character must be a slash: /dev/null matches, /devices does not.
    if (real_path.starts_with(folder) && real_path.size() > folder.size() && real_path[folder.size()] == '/')
      return true;
  }
  return false;
}

}  // namespace vellumbird
