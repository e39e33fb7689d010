// Owning handles for libcurl's objects (easy and multi handles, header lists,
// URL handles, strings curl allocated), and the one-time global set-up.
// Thread-safety: each handle belongs to one thread at a time;
// ensure_curl_ready() may be called from any thread.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace vellumbird::ai {

struct CurlEasyDelete {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct CurlMultiDelete {
  void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct CurlSlistDelete {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlUrlDelete {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlFree {
  void operator()(char* s) const { curl_free(s); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyDelete>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDelete>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDelete>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDelete>;
using CurlString = std::unique_ptr<char, CurlFree>;

// Runs curl_global_init once per process (before the first handle is made);
// later calls return at once.
void ensure_curl_ready();

// Appends `line` to `list`; false when curl could not allocate.
bool append_header(CurlSlist& list, const char* line);

}  // namespace vellumbird::ai
