// The command wiring shared by the window and `vellumbird invoke`: the
// command bodies over the host's own state, without any toolkit, so the
// command line runs them without loading the window's libraries.
#pragma once

#include "host/app/host_state.h"
#include "host/commands/command_service.h"
#include "host/facilities/file_scope.h"
#include "host/runtime/task_runner.h"

namespace vellumbird {

// The command bodies wired to the host's own state; `state` and `runner` (on
// which the commands run and start their background tasks) must outlive
// every call and task made through them.
//
// `page_scope`: the window's commands come from the page, which reads only
// the files the user chose (file_access.h), so `read_document_text`, and
// `render_document_page` and `document_shape` (page_pictures.h), check the
// path against these grants before they touch the file. Null for
// `vellumbird invoke`, where the user at their own shell names any file.
// Either way the document reader's budget and its refusal of NUL characters
// hold. The grants must outlive every call.
CommandHandlers host_command_handlers(HostState& state, TaskRunner& runner, const FileGrants* page_scope);

}  // namespace vellumbird
