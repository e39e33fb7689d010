/*
 * Checks a dialog request piece by piece and turns extensions into file-name patterns that ignore
 * letter case. The helpers return a reason or nothing, and check_dialog_request stops at the first
 * reason and hands it on as the error. Labels and the proposed name share check_label, and
 * extension_pattern relies on the characters check_extension lets through.
 */
#include "host/platform/file_dialog_request.h"

#include <glib.h>

#include "host/common/debug_quote.h"

namespace vellumbird {
namespace {

// Needs valid UTF-8: each step's length comes from the lead byte, so a cut-off sequence could
// carry p past the end.
bool has_control(std::string_view text) {
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    // C0 controls, DEL and C1 controls, then the Unicode line and paragraph separators.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return true;
  }
  return false;
}

// Valid UTF-8, no control characters, 1 to `max` characters.
std::optional<std::string> check_label(std::string_view what, std::string_view text, std::size_t max) {
  // This comes first because the character count and has_control below both decode the text as
  // UTF-8.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return std::string(what) + " is not valid UTF-8";
  if (text.empty()) return std::string(what) + " is empty";
  if (g_utf8_strlen(text.data(), static_cast<gssize>(text.size())) > static_cast<glong>(max))
    return std::string(what) + " is longer than " + std::to_string(max) + " characters";
  if (has_control(text)) return std::string(what) + " has control characters: " + debug_quote(text);
  return std::nullopt;
}

std::optional<std::string> check_extension(std::string_view extension) {
  if (extension == "*") return std::nullopt;
  const std::string shown = debug_quote(extension);
  // Counts bytes, which equal characters for what the loop below accepts, since that is ASCII
  // only.
  if (extension.empty() || extension.size() > kMaxExtensionLength)
    return "extension must have 1 to " + std::to_string(kMaxExtensionLength) + " characters: " + shown;
  if (extension.front() == '.' || extension.back() == '.')
    return "extension must not begin or end with a dot: " + shown;
  // Keeps out pattern characters such as * ? and [, which extension_pattern would copy as they are
  // and so widen the match.
  for (unsigned char c : extension)
    if (!g_ascii_isalnum(c) && c != '_' && c != '-' && c != '+' && c != '.')
      return "extension may hold only letters, digits and _ - + .: " + shown;
  return std::nullopt;
}

std::optional<std::string> check_default_name(std::string_view name) {
  if (auto bad = check_label("proposed file name", name, 255)) return bad;
  // The check above counts characters, this one bytes, as Linux file systems commonly limit a name
  // to 255 bytes: 100 Chinese characters pass the first but take 300 bytes.
  if (name.size() > 255) return std::string("proposed file name is longer than 255 bytes");
  if (name.find('/') != std::string_view::npos) return "proposed file name has a slash: " + debug_quote(name);
  if (name == "." || name == "..") return "proposed file name is not a file name: " + debug_quote(name);
  return std::nullopt;
}

}  // namespace

std::expected<void, std::string> check_dialog_request(const FileDialogRequest& request) {
  if (auto bad = check_label("title", request.title, kMaxDialogTitle)) return std::unexpected(*bad);
  if (request.default_name)
    if (auto bad = check_default_name(*request.default_name)) return std::unexpected(*bad);
  if (request.filters.size() > kMaxFilters)
    return std::unexpected("more than " + std::to_string(kMaxFilters) + " filters");
  for (const FileFilter& filter : request.filters) {
    if (auto bad = check_label("filter name", filter.name, 100)) return std::unexpected(*bad);
    if (filter.extensions.empty() || filter.extensions.size() > kMaxExtensions)
      return std::unexpected("filter " + debug_quote(filter.name) + " must have 1 to " +
                             std::to_string(kMaxExtensions) + " extensions");
    for (const std::string& extension : filter.extensions)
      if (auto bad = check_extension(extension)) return std::unexpected(*bad);
  }
  return {};
}

std::string extension_pattern(std::string_view extension) {
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (char c : extension) {
    // Only letters have two cases, so mp4 becomes *.[mM][pP]4 with the digit left alone.
    if (g_ascii_isalpha(c)) {
      pattern += '[';
      pattern += g_ascii_tolower(c);
      pattern += g_ascii_toupper(c);
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

}  // namespace vellumbird
