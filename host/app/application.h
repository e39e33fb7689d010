// The host's start-up: the facilities in their order, the main window, and
// the command wiring shared by the window and `vellumbird invoke`.
#pragma once

#include "host/app/host_state.h"
#include "host/commands/command_service.h"
#include "host/runtime/task_runner.h"

namespace vellumbird {

// The command bodies wired to the host's own state; `state` and `runner` (on
// which the commands run and start their background tasks) must outlive
// every call and task made through them.
CommandHandlers host_command_handlers(HostState& state, TaskRunner& runner);

// Runs the windowed application until it exits; returns the exit code.
int run_application(int argc, char** argv);

}  // namespace vellumbird
