#include "host/net/curl_handles.h"

#include <mutex>

namespace vellumbird::net {

void ensure_curl_ready() {
  static std::once_flag once;  // set-up only, never reset
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool append_header(CurlSlist& list, const char* line) {
  curl_slist* grown = curl_slist_append(list.get(), line);
  if (!grown) return false;
  (void)list.release();  // `grown` now owns the old nodes
  list.reset(grown);
  return true;
}

std::string curl_result_text(CURLcode code, const char* error_buffer) {
  std::string text = curl_easy_strerror(code);
  if (error_buffer && *error_buffer) text += std::string(": ") + error_buffer;
  return text;
}

}  // namespace vellumbird::net
