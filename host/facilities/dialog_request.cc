#include "host/facilities/dialog_request.h"

#include <glib.h>

#include "host/commands/binding.h"
#include "host/common/debug_quote.h"
#include "host/facilities/facility_args.h"

namespace vellumbird {
namespace {

using nlohmann::json;

bool has_control(std::string_view text) {
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return true;
  }
  return false;
}

// Valid UTF-8, no control characters, 1 to `max` characters.
std::optional<std::string> check_label(std::string_view what, std::string_view text, std::size_t max) {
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
  if (extension.empty() || extension.size() > kMaxExtensionLength)
    return "extension must have 1 to " + std::to_string(kMaxExtensionLength) + " characters: " + shown;
  if (extension.front() == '.' || extension.back() == '.') return "extension must not begin or end with a dot: " + shown;
  for (unsigned char c : extension)
    if (!g_ascii_isalnum(c) && c != '_' && c != '-' && c != '+' && c != '.')
      return "extension may hold only letters, digits and _ - + .: " + shown;
  return std::nullopt;
}

std::optional<std::string> check_default_name(std::string_view name) {
  if (auto bad = check_label("proposed file name", name, 255)) return bad;
  if (name.size() > 255) return std::string("proposed file name is longer than 255 bytes");
  if (name.find('/') != std::string_view::npos) return "proposed file name has a slash: " + debug_quote(name);
  if (name == "." || name == "..") return "proposed file name is not a file name: " + debug_quote(name);
  return std::nullopt;
}

std::expected<std::vector<FileFilter>, std::string> read_filters(const FacilityArgs& reader, const json& value) {
  const auto fail = [&](std::string_view reason) { return std::unexpected(reader.fail("filters", reason)); };
  if (!value.is_array())
    return fail("invalid type: " + binding::describe_unexpected(value) + ", expected a sequence");
  if (value.size() > kMaxFilters) return fail("more than " + std::to_string(kMaxFilters) + " filters");
  std::vector<FileFilter> filters;
  for (const json& item : value) {
    if (!item.is_object())
      return fail("invalid type: " + binding::describe_unexpected(item) + ", expected struct FileFilter");
    const auto name = item.find("name");
    const auto extensions = item.find("extensions");
    if (name == item.end()) return fail("missing field `name`");
    if (extensions == item.end()) return fail("missing field `extensions`");
    if (!name->is_string())
      return fail("invalid type: " + binding::describe_unexpected(*name) + ", expected a string");
    if (!extensions->is_array())
      return fail("invalid type: " + binding::describe_unexpected(*extensions) + ", expected a sequence");
    FileFilter filter{.name = name->get<std::string>(), .extensions = {}};
    for (const json& extension : *extensions) {
      if (!extension.is_string())
        return fail("invalid type: " + binding::describe_unexpected(extension) + ", expected a string");
      std::string text = extension.get<std::string>();
      if (text.size() > 1 && text.front() == '.') text.erase(0, 1);
      filter.extensions.push_back(std::move(text));
    }
    filters.push_back(std::move(filter));
  }
  return filters;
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

std::expected<FileDialogRequest, std::string> read_dialog_request(std::string_view facility, DialogKind kind,
                                                                  const json& args) {
  const FacilityArgs reader(facility, args);
  FileDialogRequest request;
  auto title = reader.optional_text("title");
  if (!title) return std::unexpected(title.error());
  request.title = title->value_or(kind == DialogKind::open ? "打开文件" : "保存文件");
  if (kind == DialogKind::save) {
    auto name = reader.optional_text("defaultName");
    if (!name) return std::unexpected(name.error());
    request.default_name = std::move(*name);
  }
  if (const json* filters = reader.find("filters")) {
    auto read = read_filters(reader, *filters);
    if (!read) return std::unexpected(read.error());
    request.filters = std::move(*read);
  }
  if (auto checked = check_dialog_request(request); !checked)
    return std::unexpected("file dialog refused: " + checked.error());
  return request;
}

std::string extension_pattern(std::string_view extension) {
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (char c : extension) {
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
