// The address of a request to the AI service, and the one-line descriptions
// of failed requests in the words the program shows them.
//
// An address is the endpoint without its trailing "/" characters (and then
// without one trailing "/v1" and the "/" before it, when the path starts
// with "/v1/": the base address works with or without it) followed by the
// path, as a URL parser normalises it (scheme and host lower-cased, a
// default port dropped, "." and ".." segments resolved, characters outside
// URL syntax percent-encoded). An endpoint that does not give an http or
// https URL with a host cannot be made into a request: its description is
// "builder error", followed by " for url (ADDRESS)" when it is a URL at all.
//
// Texts go only to the service the user configured: a redirect is followed
// only within the origin of the request (scheme, host and port, compared
// after parsing), so neither another host nor a move from https to http is
// ever reached.
// Pure functions; thread-safe.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vellumbird::ai {

// Kinds of failure, as the description starts.
inline constexpr std::string_view kBuilderError = "builder error";
inline constexpr std::string_view kSendError = "error sending request";
inline constexpr std::string_view kBodyError = "request or response body error";
inline constexpr std::string_view kDecodeError = "error decoding response body";
inline constexpr std::string_view kRedirectRefused = "redirect to another origin refused";

// `kind`, then " for url (", `url` and ")".
std::string describe_failure(std::string_view kind, std::string_view url);

// A refused redirect, naming the address the service pointed to so that the
// user can correct the endpoint: describe_failure(kRedirectRefused, `url`),
// then ": the service redirected to " and `target` as text (shown_text in
// charset_decoding.h: a Location is the service's to write).
std::string describe_refused_redirect(std::string_view url, std::string_view target);

// The request address for `endpoint` and `path` ("/v1/models"), or the
// description of why no request can be made to it.
std::expected<std::string, std::string> service_address(std::string_view endpoint, std::string_view path);

// `reference` (a Location header's value) resolved against the absolute
// address `base`, as curl resolves the redirects it follows; nothing when
// the result is not an http or https address with a host.
std::optional<std::string> resolve_redirect(std::string_view base, std::string_view reference);

// Whether the absolute addresses `a` and `b` share one origin: the same
// scheme, host (case-insensitive) and port (a default port written out or
// not). False when either is not an http or https address with a host.
bool same_origin(std::string_view a, std::string_view b);

}  // namespace vellumbird::ai
