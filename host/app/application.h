// The host's start-up: the facilities in their order and the main window.
// The window's program (`vellumbird-window`) runs it; `vellumbird` starts
// that program in its own place unless it runs `invoke`.
#pragma once

namespace vellumbird {

// Runs the windowed application until it exits; returns the exit code.
int run_application(int argc, char** argv);

}  // namespace vellumbird
