/*
 * Turns the JSON arguments of a file dialog facility into a FileDialogRequest, or into the text of
 * the first thing found wrong. read_dialog_request() fills in the title, labels and default name,
 * then leaves the filters to read_filters(), which checks their shape item by item.
 * check_dialog_request() judges the finished request last, so one is returned only when both
 * stages accept it.
 */
#include "host/facilities/dialog_request.h"

#include "host/commands/arg_reader.h"

namespace vellumbird {
namespace {

using nlohmann::json;

std::expected<std::vector<FileFilter>, std::string> read_filters(const binding::ArgReader& reader, const json& value) {
  const auto fail = [&](std::string_view reason) { return std::unexpected(reader.fail("filters", reason)); };
  if (!value.is_array()) return fail(binding::invalid_type(value, "a sequence"));
  // Checked before the loop, so nothing is copied from a list that is too long; exactly
  // kMaxFilters still passes.
  if (value.size() > kMaxFilters) return fail("more than " + std::to_string(kMaxFilters) + " filters");
  std::vector<FileFilter> filters;
  for (const json& item : value) {
    if (!item.is_object()) return fail(binding::invalid_type(item, "struct FileFilter"));
    const auto name = item.find("name");
    const auto extensions = item.find("extensions");
    if (name == item.end()) return fail("missing field `name`");
    if (extensions == item.end()) return fail("missing field `extensions`");
    if (!name->is_string()) return fail(binding::invalid_type(*name, "a string"));
    if (!extensions->is_array()) return fail(binding::invalid_type(*extensions, "a sequence"));
    FileFilter filter{.name = name->get<std::string>(), .extensions = {}};
    for (const json& extension : *extensions) {
      if (!extension.is_string()) return fail(binding::invalid_type(extension, "a string"));
      std::string text = extension.get<std::string>();
      // Drops one leading dot: ".md" becomes "md" and "..md" becomes ".md". A lone "." is kept and
      // left to check_dialog_request().
      if (text.size() > 1 && text.front() == '.') text.erase(0, 1);
      filter.extensions.push_back(std::move(text));
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

}  // namespace

std::expected<FileDialogRequest, std::string> read_dialog_request(std::string_view facility, DialogKind kind,
                                                                  const json& args, const InterfaceTexts& texts) {
  const binding::ArgReader reader(facility, args);
  FileDialogRequest request;
  auto title = reader.optional_text("title");
  if (!title) return std::unexpected(title.error());
  const bool open = kind == DialogKind::open;
  request.title = title->value_or(std::string(open ? texts.open_title : texts.save_title));
  request.accept_label = open ? texts.open_button : texts.save_button;
  request.cancel_label = texts.cancel_button;
  // An open dialog's defaultName is not looked at, so even one of the wrong type raises no error
  // there.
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

}  // namespace vellumbird
