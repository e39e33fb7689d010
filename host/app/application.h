// The host's start-up: the facilities in their order, the main window, and
// the command wiring shared by the window and `vellumbird invoke`.
#pragma once

#include "host/app/host_state.h"
#include "host/commands/command_service.h"

namespace vellumbird {

// The command bodies wired to the host's own state; `state` must outlive
// every call made through them.
CommandHandlers host_command_handlers(HostState& state);

// Runs the windowed application until it exits; returns the exit code.
int run_application(int argc, char** argv);

}  // namespace vellumbird
