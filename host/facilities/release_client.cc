/*
 * Checks an address against the release scope, fetches it with a libcurl handle of its own and
 * returns status and body, or a text saying why not. get() runs the whole request on the calling
 * thread; on_body() collects the bytes into a Body on its stack, and valid_utf8() repairs the
 * result last. An HTTP error status is an answer, not a failure.
 */
#include "host/facilities/release_client.h"

#include <curl/curl.h>
#include <glib.h>

#include <memory>

#include "host/net/curl_handles.h"

#ifndef VELLUMBIRD_RELEASE_BASE
#error "VELLUMBIRD_RELEASE_BASE must be defined by the build"
#endif

namespace vellumbird {
namespace {

struct Body {
  std::string bytes;
  std::size_t cap;
  bool too_large = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t n = size * count;
  // Tested before appending, so bytes never grows past cap: with a cap of 1048576, a body of
  // exactly that size passes and one more byte sets too_large.
  if (body->bytes.size() + n > body->cap) {
    body->too_large = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  body->bytes.append(data, n);
  return n;
}

std::string valid_utf8(const std::string& bytes) {
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return bytes;
  std::unique_ptr<gchar, decltype(&g_free)> fixed(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())),
                                                  g_free);
  return fixed.get();
}

}  // namespace

std::string_view built_release_base() { return VELLUMBIRD_RELEASE_BASE; }

std::string release_base_for_run(bool automation, const char* automation_override) {
  if (automation && automation_override && *automation_override) return automation_override;
  return std::string(built_release_base());
}

std::expected<HttpAnswer, std::string> ReleaseClient::get(std::string_view address) const {
  auto checked = scope_.check(address);
  if (!checked) return std::unexpected(checked.error());

  net::ensure_curl_ready();
  net::CurlEasy easy(curl_easy_init());
  if (!easy) return std::unexpected(std::string("cannot fetch the address: libcurl did not start"));
  Body body{.bytes = {}, .cap = limits_.max_body};
  char detail[CURL_ERROR_SIZE] = {};
  CURL* e = easy.get();
  // The address sent is the one check() handed back, not the caller's text.
  curl_easy_setopt(e, CURLOPT_URL, checked->c_str());
  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.time_limit.count()));
  // Refuses a body whose announced length is over the cap; on_body() also counts, since an answer
  // may announce none.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.max_body));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, detail);

  const CURLcode code = curl_easy_perform(e);
  const std::string cap = std::to_string(limits_.max_body >> 10) + " KiB";
  // Must come before the general check: a stop by on_body() arrives as CURLE_WRITE_ERROR and would
  // otherwise read as a failed fetch.
  if (body.too_large || code == CURLE_FILESIZE_EXCEEDED) return std::unexpected("the answer is larger than " + cap);
  if (code != CURLE_OK) return std::unexpected("cannot fetch the address: " + net::curl_result_text(code, detail));
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  return HttpAnswer{.status = status, .body = valid_utf8(body.bytes)};
}

}  // namespace vellumbird
