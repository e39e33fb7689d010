#include "host/ai/http_transfer.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "host/ai/service_address.h"
#include "host/common/console.h"
#include "host/net/curl_handles.h"

namespace vellumbird::ai {
namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string_view trim_header_value(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n'))
    v.remove_suffix(1);
  return v;
}

// The loopback addresses never go through a proxy; the environment's own
// exceptions are kept.
std::string no_proxy_list() {
  std::string list = "localhost,127.0.0.1,::1";
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (const char* value = std::getenv(name); value && *value) {
      list += ",";
      list += value;
      break;
    }
  }
  return list;
}

// State shared with curl's callbacks during one transfer.
struct Exchange {
  const TransferHandlers& handlers;
  AbortSignal* abort;
  CURL* easy;
  const std::string& origin_url;  // the request's own address: redirects stay within its origin
  // The header block being read.
  long block_status = 0;
  std::string block_content_type{};
  std::optional<std::string> block_location{};  // the first Location, as curl takes it
  bool head_delivered = false;
  bool stopped = false;
  bool aborted = false;
  std::optional<std::string> refused_redirect{};

  bool abort_requested() {
    if (abort && abort->aborted()) aborted = true;
    return aborted;
  }

  // Hands the head of the current block on; false when the transfer must end.
  bool deliver_head() {
    head_delivered = true;
    if (handlers.on_head && !handlers.on_head(ResponseHead{block_status, block_content_type})) stopped = true;
    return !stopped;
  }

  // Whether curl may go on to `target`; remembers the refusal otherwise.
  bool may_go_to(std::optional<std::string> target, std::string_view as_given) {
    if (target && same_origin(origin_url, *target)) return true;
    refused_redirect = target ? std::move(*target) : std::string(as_given);
    return false;
  }

  // The address of the request being answered.
  std::string current_url() const {
    const char* url = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url && *url) return url;
    return origin_url;
  }

  std::size_t on_header(std::string_view line) {
    if (abort_requested()) return 0;
    if (line.starts_with("HTTP/")) {
      block_status = 0;
      block_content_type.clear();
      block_location.reset();
      const std::size_t space = line.find(' ');
      if (space != std::string_view::npos)
        block_status = std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    } else if (starts_with_nocase(line, "content-type:")) {
      block_content_type = std::string(trim_header_value(line.substr(13)));
    } else if (starts_with_nocase(line, "location:")) {
      // curl ignores an empty one.
      const std::string_view value = trim_header_value(line.substr(9));
      if (!block_location && !value.empty()) block_location = std::string(value);
    } else if (line == "\r\n" || line == "\n") {
      const bool interim = block_status >= 100 && block_status < 200;
      // curl follows a redirect that names its target; its body is never seen.
      const bool redirect = block_status >= 300 && block_status < 400 && block_location;
      // Checked before curl connects anywhere: the other host sees nothing.
      if (redirect && !may_go_to(resolve_redirect(current_url(), *block_location), *block_location)) return 0;
      if (!interim && !redirect && !head_delivered && !deliver_head()) return 0;
    }
    return line.size();
  }

  // Just before each request goes out, on curl's own resolution of its
  // address: a backstop should a Location be read differently above.
  int before_request() {
    if (abort_requested()) return CURL_PREREQFUNC_ABORT;
    const std::string url = current_url();
    return may_go_to(url, url) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
  }

  std::size_t on_body(std::string_view bytes) {
    if (abort_requested()) return CURL_WRITEFUNC_ERROR;
    if (!head_delivered && !deliver_head()) return CURL_WRITEFUNC_ERROR;
    if (handlers.on_body && !handlers.on_body(bytes)) {
      stopped = true;
      return CURL_WRITEFUNC_ERROR;
    }
    if (abort_requested()) return CURL_WRITEFUNC_ERROR;
    return bytes.size();
  }
};

extern "C" std::size_t header_callback(char* data, std::size_t size, std::size_t count, void* user) {
  return static_cast<Exchange*>(user)->on_header(std::string_view(data, size * count));
}

extern "C" int prereq_callback(void* user, char*, char*, int, int) {
  return static_cast<Exchange*>(user)->before_request();
}

extern "C" std::size_t write_callback(char* data, std::size_t size, std::size_t count, void* user) {
  return static_cast<Exchange*>(user)->on_body(std::string_view(data, size * count));
}

// Removes the easy handle from the multi handle and detaches the waker on
// every way out, before either handle is destroyed.
class Attachment {
 public:
  Attachment(CURLM* multi, CURL* easy, AbortSignal* abort) : multi_(multi), easy_(easy), abort_(abort) {}
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;
  ~Attachment() {
    if (abort_) abort_->attach_waker(nullptr);
    curl_multi_remove_handle(multi_, easy_);
  }

 private:
  CURLM* multi_;
  CURL* easy_;
  AbortSignal* abort_;
};

}  // namespace

TransferResult perform_transfer(const HttpRequest& request, const TransferHandlers& handlers, AbortSignal* abort) {
  net::ensure_curl_ready();
  net::CurlMulti multi(curl_multi_init());
  net::CurlEasy easy(curl_easy_init());
  Exchange exchange{handlers, abort, easy.get(), request.url};
  net::CurlSlist headers;
  bool ok = multi && easy;
  for (const std::string& line : request.headers) ok = ok && net::append_header(headers, line.c_str());
  ok = ok && net::append_header(headers, "Expect:");  // send the body at once, never wait for "100 Continue"
  if (!ok) return {TransferEnd::not_sent, "out of memory"};

  CURL* h = easy.get();
  char error_text[CURL_ERROR_SIZE] = {};
  const std::string no_proxy = no_proxy_list();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_NOPROXY, no_proxy.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, header_callback);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_callback);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, prereq_callback);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &exchange);
  if (request.post_body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.post_body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.post_body->size()));
  }
  if (request.time_limit) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit->count()));

  if (curl_multi_add_handle(multi.get(), h) != CURLM_OK) return {TransferEnd::not_sent, "cannot start the transfer"};
  Attachment attachment(multi.get(), h, abort);
  if (abort && !abort->attach_waker([m = multi.get()] { curl_multi_wakeup(m); })) return {TransferEnd::aborted, {}};

  CURLcode result = CURLE_OK;
  for (bool done = false; !done;) {
    if (exchange.abort_requested()) break;
    int running = 0;
    // The lines of what one round reads (hundreds of a fast stream's events,
    // each a chunk of its own) go out in one write at the round's end,
    // before waiting for more, instead of one write each.
    CURLMcode performed = CURLM_OK;
    {
      console::LineBatch batch;
      performed = curl_multi_perform(multi.get(), &running);
    }
    if (performed != CURLM_OK) {
      result = CURLE_OUT_OF_MEMORY;
      break;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE) {
        result = message->data.result;
        done = true;
      }
    }
    if (done || running == 0) break;
    // Wakes for the sockets, for curl's own timers and for an abort; the
    // bound is only a backstop.
    curl_multi_poll(multi.get(), nullptr, 0, 10000, nullptr);
  }

  if (exchange.abort_requested()) return {TransferEnd::aborted, {}};
  if (exchange.refused_redirect) return {TransferEnd::redirect_refused, {}, std::move(*exchange.refused_redirect)};
  if (exchange.stopped) return {TransferEnd::stopped, {}};
  std::string detail = net::curl_result_text(result, error_text);
  if (result != CURLE_OK)
    return {exchange.head_delivered ? TransferEnd::body_failed : TransferEnd::not_sent, std::move(detail)};
  // A clean end without a body: the head has not been handed on yet.
  if (!exchange.head_delivered && !exchange.deliver_head()) return {TransferEnd::stopped, {}};
  return {TransferEnd::complete, {}};
}

}  // namespace vellumbird::ai
