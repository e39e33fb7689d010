// Vellumbird: a desktop translator that keeps the user's texts on the user's
// machine. `vellumbird invoke ...` runs host commands from the command line;
// any other start is the window's, which `vellumbird-window` shows.
//
// This program links no toolkit: the command line must not pay for loading
// GTK and WebKitGTK (most of its start-up time), so the window lives in a
// program of its own, started in this one's place (same process, arguments
// and environment, so whoever started `vellumbird` still sees its window).
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/app/host_commands.h"
#include "host/cli/invoke_cli.h"
#include "host/common/console.h"
#include "host/common/errno_text.h"
#include "host/documents/pdf_state.h"

namespace {

using namespace vellumbird;

constexpr const char* kWindowProgram = "vellumbird-window";

// Where the window's program is: only ever beside this program's own file
// (where the build puts it) or in the installed layout's folder for it,
// relative to this program's file; never a folder the environment or the
// current directory names.
std::expected<std::filesystem::path, std::string> window_program() {
  auto dir = running_executable_dir();
  if (!dir) return std::unexpected(dir.error());
  const std::filesystem::path candidates[] = {*dir / VELLUMBIRD_WINDOW_DIR_FROM_BIN / kWindowProgram,
                                              *dir / kWindowProgram};
  for (const auto& candidate : candidates)
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal();
  return std::unexpected("no " + std::string(kWindowProgram) + " in " +
                         (*dir / VELLUMBIRD_WINDOW_DIR_FROM_BIN).lexically_normal().string() + " or " + dir->string());
}

int run_window(char** argv) {
  auto program = window_program();
  if (!program) {
    console::err_line("vellumbird: the window's program cannot be found: " + program.error());
    return 1;
  }
  ::execv(program->c_str(), argv);
  console::err_line("vellumbird: " + errno_text("the window's program " + program->string() + " cannot start", errno));
  return 1;
}

int run_command_line(const std::vector<std::string>& args) {
  // The PDF engine is bound as the application binds it, log line included,
  // but only once a document is read: loading it (Poppler, cairo and what
  // they bring) is most of the start-up of a command that does not need it.
  HostState state([] { return set_up_pdf_state(console::out_line); });
  TaskRunner runner;
  // Input lines are read through std::cin and nothing is written through
  // the C++ streams (console.h writes with stdio), so std::cin need not stay
  // in step with stdio: in step, it reads a character at a time, which was a
  // third of the time of a script's thousands of short calls.
  std::ios::sync_with_stdio(false);
  // The user names the files here: no page scope, the reader's budget only.
  CommandService commands(runner, host_command_handlers(state, runner, nullptr));
  return run_invoke(args, commands, runner, std::cin, console::out_line);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "invoke") return run_command_line({argv + 2, argv + argc});
  return run_window(argv);
}
