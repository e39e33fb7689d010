// Binding of command arguments from the front end's JSON argument object.
//
// Arguments are bound in the order each command lists them; the first that
// fails decides the failure text:
//   invalid args `KEY` for command `NAME`: REASON
// where REASON is "command NAME missing required key KEY" for an absent
// required argument, or the JSON reader's description of why the value does
// not read as its type ("invalid type: integer `5`, expected a string",
// "missing field `stream`", "invalid value: integer `-1`, expected u32").
// An optional argument that is absent or null has no value; keys that no
// argument uses are ignored. Pure functions; thread-safe.
#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "host/commands/command_args.h"

namespace vellumbird::binding {

using Failure = std::string;

std::expected<StreamAiCompletionArgs, Failure> stream_ai_completion(const nlohmann::json& args);
std::expected<GetAiModelsArgs, Failure> get_ai_models(const nlohmann::json& args);
std::expected<DetectLangArgs, Failure> detect_lang_command(const nlohmann::json& args);
std::expected<ReadDocumentTextArgs, Failure> read_document_text(const nlohmann::json& args);

// How the JSON reader names a value it did not expect: "integer `5`",
// "string \"x\"", "floating point `1.5`", "boolean `true`", "null",
// "sequence", "map".
std::string describe_unexpected(const nlohmann::json& value);

}  // namespace vellumbird::binding
