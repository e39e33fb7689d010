// The names of the operating system and the processor architecture that the
// front end joins into its platform key ("linux-x86_64"), as the common
// convention writes them: os "linux", "macos", "windows"; arch "x86_64",
// "x86", "aarch64", "arm", "riscv64", "powerpc64", "s390x", ... The update
// manifest's keys use the same names. Thread-safe.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vellumbird {

struct OsInfo {
  std::string os;
  std::string arch;
};

// From uname's system name ("Linux") and machine ("aarch64", "armv7l",
// "i686", "ppc64le", ...). Pure; a machine name not in the table is kept
// as it is.
std::string os_name(std::string_view sysname);
std::string arch_name(std::string_view machine);

// The running system's names, from uname.
std::expected<OsInfo, std::string> read_os_info();

}  // namespace vellumbird
