// Vellumbird: a desktop translator that keeps the user's texts on the user's
// machine. `vellumbird` opens the window; `vellumbird invoke ...` runs host
// commands from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "host/app/application.h"
#include "host/cli/invoke_cli.h"
#include "host/common/console.h"

int main(int argc, char** argv) {
  using namespace vellumbird;
  if (argc >= 2 && std::string(argv[1]) == "invoke") {
    const std::vector<std::string> args(argv + 2, argv + argc);
    HostState state;
    TaskRunner runner;
    CommandService commands(runner, host_command_handlers(state));
    return run_invoke(args, commands, runner, std::cin, console::out_line);
  }
  return run_application(argc, argv);
}
