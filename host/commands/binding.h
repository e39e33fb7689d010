// Binding of command arguments from the front end's JSON argument object.
//
// Arguments are bound in the order each command lists them, through the
// argument reader (host/commands/arg_reader.h); the first that fails decides
// the failure text. Pure functions; thread-safe.
#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "host/commands/arg_reader.h"
#include "host/commands/command_args.h"

namespace vellumbird::binding {

using Failure = std::string;

std::expected<StreamAiCompletionArgs, Failure> stream_ai_completion(const nlohmann::json& args);
std::expected<PooledCompletionArgs, Failure> start_pooled_completion(const nlohmann::json& args);
std::expected<GetAiModelsArgs, Failure> get_ai_models(const nlohmann::json& args);
std::expected<DetectLangArgs, Failure> detect_lang_command(const nlohmann::json& args);
std::expected<ReadDocumentTextArgs, Failure> read_document_text(const nlohmann::json& args);

}  // namespace vellumbird::binding
