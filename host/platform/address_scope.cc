#include "host/platform/address_scope.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "host/common/debug_quote.h"
#include "host/common/glib_error.h"

namespace vellumbird {
namespace {

struct GFreeString {
  void operator()(char* p) const { g_free(p); }
};
using OwnedText = std::unique_ptr<char, GFreeString>;

std::string text_or_empty(const OwnedText& text) { return text ? std::string(text.get()) : std::string(); }

// The address as failure texts show it: in debug form, cut after 200 characters.
std::string shown(std::string_view address) {
  constexpr std::size_t kShown = 200;
  if (!g_utf8_validate(address.data(), static_cast<gssize>(address.size()), nullptr) ||
      g_utf8_strlen(address.data(), static_cast<gssize>(address.size())) <= static_cast<glong>(kShown))
    return debug_quote(address);
  const char* end = g_utf8_offset_to_pointer(address.data(), static_cast<glong>(kShown));
  return debug_quote(address.substr(0, static_cast<std::size_t>(end - address.data()))) + "…";
}

std::unexpected<std::string> refuse(std::string_view reason, std::string_view address) {
  return std::unexpected(std::string(reason) + ": " + shown(address));
}

// Characters that make an address show or act other than it reads: C0 and C1
// controls, DEL, line and paragraph separators, and the bidirectional
// controls that can reorder what the user sees.
bool is_control(gunichar c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029 ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool is_http_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

int effective_port(std::string_view scheme, int port) {
  if (port != -1) return port;
  return scheme == "https" ? 443 : 80;
}

// The parts of an address as g_uri_split gives them (unreserved characters
// decoded, everything else left percent-encoded).
struct Split {
  std::string scheme;
  std::optional<std::string> userinfo;
  std::string host;
  int port = -1;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

std::expected<Split, std::string> split(std::string_view address) {
  const std::string text(address);
  char *scheme = nullptr, *userinfo = nullptr, *host = nullptr, *path = nullptr, *query = nullptr, *fragment = nullptr;
  int port = -1;
  GError* error = nullptr;
  const bool ok = g_uri_split(text.c_str(), G_URI_FLAGS_ENCODED, &scheme, &userinfo, &host, &port, &path, &query,
                              &fragment, &error);
  OwnedText owned[] = {OwnedText(scheme), OwnedText(userinfo), OwnedText(host),
                       OwnedText(path),   OwnedText(query),    OwnedText(fragment)};
  if (!ok) return std::unexpected(error ? take_error_text(error, "") : std::string("not an address"));
  Split parts;
  parts.scheme = text_or_empty(owned[0]);
  if (owned[1]) parts.userinfo = owned[1].get();
  parts.host = text_or_empty(owned[2]);
  parts.port = port;
  parts.path = text_or_empty(owned[3]);
  if (owned[4]) parts.query = owned[4].get();
  if (owned[5]) parts.fragment = owned[5].get();
  // GLib lower-cases the scheme already; kept explicit for the comparisons.
  for (char& c : parts.scheme) c = g_ascii_tolower(c);
  return parts;
}

// Printable ASCII without backslash: the characters a release address may hold.
std::optional<std::string_view> check_release_characters(std::string_view address) {
  for (unsigned char c : address) {
    if (c < 0x21 || c > 0x7E) return "address has characters outside printable ASCII";
    if (c == '\\') return "address has a backslash";
  }
  return std::nullopt;
}

bool contains_case_insensitive(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i)
    if (g_ascii_strncasecmp(text.data() + i, needle.data(), needle.size()) == 0) return true;
  return false;
}

std::optional<std::string_view> check_release_path(std::string_view path) {
  for (std::string_view encoded : {"%2f", "%5c", "%00"})
    if (contains_case_insensitive(path, encoded)) return "address path has an encoded slash, backslash or NUL";
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return "address path has dot segments";
    start = end + 1;
  }
  return std::nullopt;
}

// The parts of a release address, checked alone (not yet against a base).
std::expected<Split, std::string> parse_release_address(std::string_view address) {
  if (address.size() > kMaxAddressLength)
    return std::unexpected("address is longer than " + std::to_string(kMaxAddressLength) + " characters");
  if (auto bad = check_release_characters(address)) return refuse(*bad, address);
  auto parts = split(address);
  if (!parts) return refuse("address is not valid (" + parts.error() + ")", address);
  if (!is_http_scheme(parts->scheme)) return refuse("only http and https addresses are fetched", address);
  if (parts->userinfo) return refuse("address has user info", address);
  if (parts->host.empty()) return refuse("address has no host", address);
  if (parts->path.empty()) parts->path = "/";
  if (auto bad = check_release_path(parts->path)) return refuse(*bad, address);
  return parts;
}

}  // namespace

std::expected<std::string, std::string> check_open_address(std::string_view address) {
  for (unsigned char c : address)
    if (c < 0x20 || c == 0x7F) return refuse("address has control characters", address);
  if (!g_utf8_validate(address.data(), static_cast<gssize>(address.size()), nullptr))
    return std::unexpected(std::string("address is not valid UTF-8"));
  if (g_utf8_strlen(address.data(), static_cast<gssize>(address.size())) > static_cast<glong>(kMaxAddressLength))
    return std::unexpected("address is longer than " + std::to_string(kMaxAddressLength) + " characters");
  for (const char* p = address.data(); p < address.data() + address.size(); p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (is_control(c)) return refuse("address has control characters", address);
    if (g_unichar_isspace(c) || c == 0xFEFF) return refuse("address has white space", address);
    if (c == '\\') return refuse("address has a backslash", address);
  }
  const std::string text(address);
  GError* error = nullptr;
  GUri* uri =
      g_uri_parse(text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE), &error);
  if (!uri) {
    if (!g_uri_peek_scheme(text.c_str())) {  // a relative reference: no scheme at all
      g_clear_error(&error);
      return refuse("only http and https addresses open", address);
    }
    return refuse("address is not valid (" + take_error_text(error, "") + ")", address);
  }
  std::unique_ptr<GUri, decltype(&g_uri_unref)> owned(uri, g_uri_unref);
  const char* scheme = g_uri_get_scheme(uri);
  if (!scheme || !is_http_scheme(scheme)) return refuse("only http and https addresses open", address);
  if (g_uri_get_userinfo(uri)) return refuse("address has user info", address);
  const char* host = g_uri_get_host(uri);
  if (!host || !*host) return refuse("address has no host", address);
  OwnedText written(g_uri_to_string(uri));
  return std::string(written.get());
}

std::expected<ReleaseScope, std::string> ReleaseScope::create(std::string_view base) {
  auto parts = parse_release_address(base);
  if (!parts) return std::unexpected("release base address refused: " + parts.error());
  if (parts->query || parts->fragment)
    return std::unexpected("release base address has a query or fragment: " + shown(base));
  if (parts->path.back() != '/') return std::unexpected("release base address must end with \"/\": " + shown(base));
  ReleaseScope scope;
  scope.base_ = std::string(base);
  scope.scheme_ = parts->scheme;
  scope.host_ = parts->host;
  scope.port_ = effective_port(parts->scheme, parts->port);
  scope.path_ = parts->path;
  return scope;
}

std::expected<std::string, std::string> ReleaseScope::check(std::string_view address) const {
  auto parts = parse_release_address(address);
  if (!parts) return std::unexpected(parts.error());
  const bool same_server = parts->scheme == scheme_ && g_ascii_strcasecmp(parts->host.c_str(), host_.c_str()) == 0 &&
                           effective_port(parts->scheme, parts->port) == port_;
  if (!same_server || !parts->path.starts_with(path_)) return refuse("address outside the release server", address);
  const int written_port = parts->port == effective_port(parts->scheme, -1) ? -1 : parts->port;
  OwnedText joined(g_uri_join(G_URI_FLAGS_ENCODED, parts->scheme.c_str(), nullptr, parts->host.c_str(), written_port,
                              parts->path.c_str(), parts->query ? parts->query->c_str() : nullptr, nullptr));
  return std::string(joined.get());
}

}  // namespace vellumbird
