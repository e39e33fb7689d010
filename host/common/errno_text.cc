#include "host/common/errno_text.h"

#include <cstring>

namespace vellumbird {

std::string errno_text(std::string_view context, int error) {
  char buffer[256];
  // The GNU strerror_r: answers a pointer to the text, which may or may not
  // be `buffer`; thread-safe, unlike strerror.
  const char* description = strerror_r(error, buffer, sizeof buffer);
  return std::string(context) + ": " + description;
}

}  // namespace vellumbird
