// The address of a request to the AI service, and the one-line descriptions
// of failed requests in the words the program shows them.
//
// An address is the endpoint without its trailing "/" characters followed by
// the path, as a URL parser normalises it (scheme and host lower-cased, a
// default port dropped, "." and ".." segments resolved, characters outside
// URL syntax percent-encoded). An endpoint that does not give an http or
// https URL with a host cannot be made into a request: its description is
// "builder error", followed by " for url (ADDRESS)" when it is a URL at all.
// Pure functions; thread-safe.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vellumbird::ai {

// Kinds of failure, as the description starts.
inline constexpr std::string_view kBuilderError = "builder error";
inline constexpr std::string_view kSendError = "error sending request";
inline constexpr std::string_view kBodyError = "request or response body error";
inline constexpr std::string_view kDecodeError = "error decoding response body";

// `kind`, then " for url (", `url` and ")".
std::string describe_failure(std::string_view kind, std::string_view url);

// The request address for `endpoint` and `path` ("/v1/models"), or the
// description of why no request can be made to it.
std::expected<std::string, std::string> service_address(std::string_view endpoint, std::string_view path);

}  // namespace vellumbird::ai
