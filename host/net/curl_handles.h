// Owning handles for libcurl's objects (easy and multi handles, header lists,
// URL handles, strings curl allocated), the one-time global set-up, and the
// text of a transfer's result. Shared by the AI client and the release-server
// GET.
// Thread-safety: each handle belongs to one thread at a time;
// ensure_curl_ready() may be called from any thread.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace vellumbird::net {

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

// A transfer's failure in words: curl's text for `code`, then the detail curl
// wrote into the handle's CURLOPT_ERRORBUFFER when it wrote one.
std::string curl_result_text(CURLcode code, const char* error_buffer);

}  // namespace vellumbird::net
