// What the page may ask of a file dialog, read from a facility's JSON
// arguments into the request the platform's dialogs take
// (host/platform/file_dialog_request.h), checked by the same rules. Pure
// functions; thread-safe.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/platform/file_dialog_request.h"
#include "host/platform/interface_texts.h"

namespace vellumbird {

// The request of `facility` from its JSON arguments {title?, defaultName?
// (save only), filters?: [{name, extensions: [...]}]}, checked; an absent
// title becomes the dialog's own from `texts` ("打开文件", "Save File"), and
// the buttons are always `texts`' own. A leading dot of an extension is
// dropped.
std::expected<FileDialogRequest, std::string> read_dialog_request(std::string_view facility, DialogKind kind,
                                                                  const nlohmann::json& args,
                                                                  const InterfaceTexts& texts);

}  // namespace vellumbird
