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
    // The PDF engine is bound as the application binds it, log line included.
    auto pdf = set_up_pdf_state(console::out_line);
    if (!pdf) {
      console::err_line("vellumbird: the PDF engine could not be loaded: " + pdf.error());
      return 1;
    }
    state.pdf = std::move(*pdf);
    TaskRunner runner;
    // The user names the files here: no page scope, the reader's budget only.
    CommandService commands(runner, host_command_handlers(state, runner, nullptr));
    return run_invoke(args, commands, runner, std::cin, console::out_line);
  }
  return run_application(argc, argv);
}
