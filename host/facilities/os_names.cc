/*
 * Turns the system and machine names that uname reports into the names a platform key uses, by
 * fixed lookups with a fallback for names not listed.
 */
#include "host/facilities/os_names.h"

#include <sys/utsname.h>

#include <cerrno>
#include <utility>

#include "host/common/errno_text.h"

namespace vellumbird {

std::string os_name(std::string_view sysname) {
  if (sysname == "Linux") return "linux";
  if (sysname == "Darwin") return "macos";
  if (sysname == "FreeBSD") return "freebsd";
  std::string lower(sysname);
  // Only ASCII letters change, whatever the locale: "OpenBSD" matches no case above and becomes
  // "openbsd".
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::string arch_name(std::string_view machine) {
  // Several machine names fold into one: "armv7l" gives "arm", and "ppc64le" and "ppc64" both give
  // "powerpc64", so the byte order is lost. The match is exact and case-sensitive.
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"x86_64", "x86_64"},   {"amd64", "x86_64"},      {"i386", "x86"},
      {"i486", "x86"},        {"i586", "x86"},          {"i686", "x86"},
      {"aarch64", "aarch64"}, {"arm64", "aarch64"},     {"aarch64_be", "aarch64"},
      {"armv6l", "arm"},      {"armv7l", "arm"},        {"armv8l", "arm"},
      {"riscv64", "riscv64"}, {"ppc64le", "powerpc64"}, {"ppc64", "powerpc64"},
      {"ppc", "powerpc"},     {"s390x", "s390x"},       {"loongarch64", "loongarch64"},
      {"mips64", "mips64"},   {"mips", "mips"},         {"sparc64", "sparc64"},
  };
  for (const auto& [from, to] : kNames)
    if (machine == from) return std::string(to);
  return std::string(machine);
}

std::expected<OsInfo, std::string> read_os_info() {
  struct utsname names {};
  if (::uname(&names) != 0) return std::unexpected(errno_text("cannot read the system's names", errno));
  return OsInfo{.os = os_name(names.sysname), .arch = arch_name(names.machine)};
}

}  // namespace vellumbird
