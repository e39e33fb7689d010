#include "host/ai/service_address.h"

#include <cstdio>
#include <optional>

#include "host/ai/charset_decoding.h"
#include "host/net/curl_handles.h"

namespace vellumbird::ai {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A URL parser first drops leading and trailing C0 controls and spaces and
// every tab and line break inside.
std::string strip_url_noise(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

// The scheme ("http") if `text` starts with one followed by ":".
std::string_view scheme_of(std::string_view text) {
  if (text.empty() || !is_alpha(text[0])) return {};
  std::size_t i = 1;
  while (i < text.size() &&
         (is_alpha(text[i]) || is_digit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
    ++i;
  if (i >= text.size() || text[i] != ':') return {};
  return text.substr(0, i);
}

// Percent-encodes, after the authority, what a URL parser encodes in a path,
// query or fragment: controls, space, the quote and angle brackets, the
// backquote and braces outside the query, the apostrophe inside it, and every
// byte outside ASCII.
std::string encode_after_authority(std::string_view url, std::size_t authority_end) {
  std::string out(url.substr(0, authority_end));
  enum { path, query, fragment } part = path;
  for (std::size_t i = authority_end; i < url.size(); ++i) {
    const char c = url[i];
    const auto b = static_cast<unsigned char>(c);
    if (c == '?' && part == path)
      part = query;
    else if (c == '#' && part != fragment)
      part = fragment;
    bool encode = b < 0x20 || b >= 0x7F || c == ' ' || c == '"' || c == '<' || c == '>';
    if (part == query)
      encode = encode || c == '\'';
    else
      encode = encode || c == '`' || (part == path && (c == '{' || c == '}'));
    if (encode) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned>(b));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// `url` parsed and printed by curl's URL API with the host lower-cased and a
// default port dropped; empty when curl cannot parse it.
std::string normalise(const std::string& url, bool any_scheme) {
  net::CurlUrl handle(curl_url());
  if (!handle) return {};
  const unsigned set_flags = any_scheme ? CURLU_NON_SUPPORT_SCHEME : 0;
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), set_flags) != CURLUE_OK) return {};
  char* raw_host = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &raw_host, 0) == CURLUE_OK) {
    net::CurlString host(raw_host);
    std::string lowered(host.get());
    for (char& c : lowered) c = to_lower(c);
    if (lowered.empty() || curl_url_set(handle.get(), CURLUPART_HOST, lowered.c_str(), 0) != CURLUE_OK) return {};
  } else {
    return {};
  }
  char* raw = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_URL, &raw, CURLU_NO_DEFAULT_PORT | CURLU_PUNYCODE) != CURLUE_OK) return {};
  net::CurlString printed(raw);
  return std::string(printed.get());
}

// The scheme, host and port of an http or https address; nothing otherwise.
struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin&) const = default;
};

std::optional<std::string> url_part(CURLU* handle, CURLUPart part, unsigned flags) {
  char* raw = nullptr;
  if (curl_url_get(handle, part, &raw, flags) != CURLUE_OK) return std::nullopt;
  net::CurlString owned(raw);
  return std::string(owned.get());
}

std::optional<Origin> origin_of(std::string_view url) {
  net::CurlUrl handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  auto scheme = url_part(handle.get(), CURLUPART_SCHEME, 0);
  auto host = url_part(handle.get(), CURLUPART_HOST, 0);
  auto port = url_part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port || host->empty() || (*scheme != "http" && *scheme != "https")) return std::nullopt;
  for (char& c : *host) c = to_lower(c);
  return Origin{std::move(*scheme), std::move(*host), std::move(*port)};
}

}  // namespace

std::string describe_refused_redirect(std::string_view url, std::string_view target) {
  return describe_failure(kRedirectRefused, url) + ": the service redirected to " + shown_text(target);
}

std::optional<std::string> resolve_redirect(std::string_view base, std::string_view reference) {
  net::ensure_curl_ready();
  net::CurlUrl handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(base).c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  // The flags curl itself uses when it follows a redirect.
  if (curl_url_set(handle.get(), CURLUPART_URL, std::string(reference).c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) !=
      CURLUE_OK)
    return std::nullopt;
  auto resolved = url_part(handle.get(), CURLUPART_URL, 0);
  if (!resolved || !origin_of(*resolved)) return std::nullopt;
  return resolved;
}

bool same_origin(std::string_view a, std::string_view b) {
  net::ensure_curl_ready();
  const auto first = origin_of(a);
  const auto second = origin_of(b);
  return first && second && *first == *second;
}

std::string describe_failure(std::string_view kind, std::string_view url) {
  std::string out(kind);
  out += " for url (";
  out += url;
  out += ")";
  return out;
}

std::expected<std::string, std::string> service_address(std::string_view endpoint, std::string_view path) {
  std::string base = strip_url_noise(std::string(endpoint));
  const auto drop_slashes = [&] {
    while (!base.empty() && base.back() == '/') base.pop_back();
  };
  drop_slashes();
  // Services document their base address with or without the API's "/v1";
  // the path brings its own. A host named "v1" stays.
  const std::size_t host_start = base.find("://");
  if (path.starts_with("/v1/") && base.ends_with("/v1") && host_start != std::string::npos &&
      host_start + 3 < base.size() - 3) {
    base.resize(base.size() - 3);
    drop_slashes();
  }
  std::string text = strip_url_noise(base + std::string(path));

  const std::string_view scheme = scheme_of(text);
  if (scheme.empty()) return std::unexpected(std::string(kBuilderError));  // relative: no base to resolve it on
  std::string lowered_scheme(scheme);
  for (char& c : lowered_scheme) c = to_lower(c);
  const bool web = lowered_scheme == "http" || lowered_scheme == "https";

  // The authority runs from after "scheme://" to the first "/", "?" or "#".
  std::size_t authority_end = scheme.size() + 1;
  if (text.compare(authority_end, 2, "//") == 0) {
    authority_end = text.find_first_of("/?#", authority_end + 2);
    if (authority_end == std::string::npos) authority_end = text.size();
  }
  const std::string encoded = encode_after_authority(text, authority_end);
  net::ensure_curl_ready();
  std::string url = normalise(encoded, !web);
  if (web) {
    if (url.empty()) return std::unexpected(std::string(kBuilderError));
    return url;
  }
  // A URL, but not one an HTTP request can be sent to.
  if (url.empty()) url = lowered_scheme + encoded.substr(scheme.size());
  return std::unexpected(describe_failure(kBuilderError, url));
}

}  // namespace vellumbird::ai
