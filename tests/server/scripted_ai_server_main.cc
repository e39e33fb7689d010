// The scripted AI server as a process of its own, for the end-to-end tests
// and the benchmarks:
//
//   scripted-ai-server [--port N] [--host 127.0.0.X] [--scenario FILE]
//
// It prints one JSON line, {"port": N, "url": "http://127.0.0.1:N"}, once it
// listens, and serves until SIGINT or SIGTERM. The scenario comes from FILE
// or later through PUT /__scripted/scenario; without one it answers the
// model list with one model "scripted-model" and a completion with
// "Hello" and " world". GET /__scripted/requests returns what it received.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/server/scenario_json.h"
#include "tests/server/scripted_ai_server.h"

namespace {

using namespace vellumbird::test_server;

Scenario default_scenario() {
  Scenario scenario;
  scenario.routes["/v1/chat/completions"] = {Reply::sse({"Hello", " world"})};
  scenario.routes["/v1/models"] = {
      Reply::body(200, R"({"object":"list","data":[{"id":"scripted-model","object":"model","owned_by":"scripted"}]})")};
  return scenario;
}

int usage() {
  std::fputs("usage: scripted-ai-server [--port N] [--host 127.0.0.X] [--scenario FILE]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long port = 0;
  std::string host = "127.0.0.1";
  Scenario scenario = default_scenario();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    if (arg == "--port") {
      port = std::strtoul(argv[++i], nullptr, 10);
      if (port > 65535) return usage();
    } else if (arg == "--host") {
      host = argv[++i];
    } else if (arg == "--scenario") {
      std::ifstream file(argv[++i]);
      std::stringstream text;
      text << file.rdbuf();
      const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
      auto parsed = doc.is_discarded() ? std::unexpected<std::string>("not JSON") : parse_scenario(doc);
      if (!file || !parsed) {
        std::fprintf(stderr, "scripted-ai-server: %s: %s\n", argv[i], parsed ? "unreadable" : parsed.error().c_str());
        return 1;
      }
      scenario = std::move(*parsed);
    } else {
      return usage();
    }
  }

  // Signals are taken by sigwait below, never by a handler on another thread.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  try {
    ScriptedAiServer server(std::move(scenario), static_cast<std::uint16_t>(port), host);
    std::cout << nlohmann::json{{"port", server.port()}, {"url", server.url()}}.dump() << std::endl;
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scripted-ai-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
