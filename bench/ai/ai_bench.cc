// Measurements of the AI client that need the scripted server's own clock:
//
//   vellumbird-ai-bench latency   time from the server's write of a line to
//                                 the `ai_response` event's emission, beside
//                                 a bare libcurl transfer's write callback
//   vellumbird-ai-bench throughput  pieces per second through the client
//                                 alone, beside a bare libcurl transfer
//   vellumbird-ai-bench stop      time from `stop_ai_completion` to the end
//                                 of the transfer (task ended, connection
//                                 seen closed by the server), while waiting
//                                 for the head and while the stream is idle
//
// Prints figures only; never fails on one. Run by bench/ai/run.sh. With
// BENCH_SMOKE=1 in the environment each measurement is a few samples: a
// check that it runs and prints, not a figure to read.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/ai/ai_test_support.h"
#include "host/net/curl_handles.h"
#include "tests/server/scripted_ai_server.h"

namespace {

using namespace vellumbird;
using namespace std::chrono_literals;
using ai::testing_support::completion_args;
using nlohmann::json;
using test_server::Clock;
using test_server::Ending;
using test_server::Reply;
using test_server::Scenario;
using test_server::ScriptedAiServer;

// `full` normally, `small` in a smoke run.
int sized(int full, int small) {
  const char* smoke = std::getenv("BENCH_SMOKE");
  return smoke != nullptr && std::string_view(smoke) == "1" ? small : full;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void print_row(const char* name, const std::vector<double>& v) {
  std::printf("  %-48s median %7.3f ms   p90 %7.3f ms   p99 %7.3f ms   max %7.3f ms   (n=%zu)\n", name,
              percentile(v, 0.5), percentile(v, 0.9), percentile(v, 0.99), percentile(v, 1.0), v.size());
}

// A bare libcurl transfer of the same stream: when each chunk reached curl's
// write callback. The floor any client built on curl can reach.
std::vector<Clock::time_point> bare_curl_arrivals(const std::string& url) {
  vellumbird::net::ensure_curl_ready();
  std::vector<Clock::time_point> arrivals;
  vellumbird::net::CurlEasy easy(curl_easy_init());
  const std::string body = R"({"model":"m","messages":[{"role":"user","content":"p"}],"stream":true})";
  curl_easy_setopt(easy.get(), CURLOPT_URL, (url + "/v1/chat/completions").c_str());
  curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &arrivals);
  curl_easy_setopt(
      easy.get(), CURLOPT_WRITEFUNCTION, +[](char*, std::size_t size, std::size_t n, void* user) {
        static_cast<std::vector<Clock::time_point>*>(user)->push_back(Clock::now());
        return size * n;
      });
  curl_easy_perform(easy.get());
  return arrivals;
}

int latency() {
  const int piece_count = sized(2000, 50);
  std::vector<std::string> pieces(piece_count, "piece");
  // One line per write, 1 ms apart: every line meets an idle client.
  ScriptedAiServer server(Scenario{{{"/v1/chat/completions", {Reply::sse(pieces, false).interval(1ms)}}}});

  std::vector<Clock::time_point> emitted;
  emitted.reserve(piece_count);
  std::mutex mutex;
  std::promise<void> ended;
  {
    ai::testing_support::AiHost host;
    host.call("stream_ai_completion", completion_args(server.url()), [&](std::string_view event, json) {
      const auto now = Clock::now();
      std::lock_guard guard(mutex);
      if (event == "ai_response")
        emitted.push_back(now);
      else
        ended.set_value();
    });
    ended.get_future().wait();
  }
  const auto ours_request = server.requests().at(0);
  const auto curl_arrivals = bare_curl_arrivals(server.url());
  const auto peer_request = server.requests().at(1);

  const auto added = [](const std::vector<Clock::time_point>& sent, const std::vector<Clock::time_point>& seen) {
    std::vector<double> out;
    for (std::size_t i = 0; i < std::min(sent.size(), seen.size()); ++i) out.push_back(ms(seen[i] - sent[i]));
    return out;
  };
  const auto ours = added(ours_request.write_times, emitted);
  const auto peer = added(peer_request.write_times, curl_arrivals);
  std::printf("Event latency: server's write of a line -> event emitted (%d lines, 1 ms apart)\n", piece_count);
  print_row("vellumbird: write -> ai_response emitted", ours);
  print_row("peer: write -> bare libcurl write callback", peer);
  if (curl_arrivals.size() != peer_request.write_times.size() || emitted.size() != ours_request.write_times.size())
    std::printf("  note: %zu/%zu events, %zu/%zu curl callbacks matched to writes\n", emitted.size(),
                ours_request.write_times.size(), curl_arrivals.size(), peer_request.write_times.size());
  const double peer_median = percentile(peer, 0.5);
  std::printf("  targets for write -> emitted: median <= 1 ms, p99 <= 5 ms\n");
  std::printf("  beyond bare libcurl: median %+.3f ms, p99 %+.3f ms\n", percentile(ours, 0.5) - peer_median,
              percentile(ours, 0.99) - percentile(peer, 0.99));
  std::printf("  ratio of medians (vellumbird / bare libcurl): %.2f\n",
              peer_median > 0 ? percentile(ours, 0.5) / peer_median : 0.0);
  return 0;
}

// Pieces per second through the client alone (events counted, not printed),
// beside a bare libcurl transfer of the same stream.
int throughput() {
  const int piece_count = sized(20000, 500);
  const int run_count = sized(7, 1);
  std::vector<std::string> pieces(piece_count);
  for (int i = 0; i < piece_count; ++i) pieces[static_cast<std::size_t>(i)] = "piece " + std::to_string(i);
  ScriptedAiServer server(Scenario{{{"/v1/chat/completions", {Reply::sse(pieces)}}}});
  std::vector<double> ours, peer;
  for (int run = 0; run < run_count; ++run) {
    std::size_t count = 0;
    std::promise<void> ended;
    const auto started = Clock::now();
    {
      ai::testing_support::AiHost host;
      host.call("stream_ai_completion", completion_args(server.url()), [&](std::string_view event, json) {
        if (event == "ai_response")
          ++count;
        else
          ended.set_value();
      });
      ended.get_future().wait();
    }
    ours.push_back(piece_count / std::chrono::duration<double>(Clock::now() - started).count());
    const auto peer_started = Clock::now();
    bare_curl_arrivals(server.url());
    peer.push_back(piece_count / std::chrono::duration<double>(Clock::now() - peer_started).count());
    server.reset();
  }
  const double o = percentile(ours, 0.5), p = percentile(peer, 0.5);
  std::printf("In-process throughput: %d pieces, events counted instead of printed, median of %d runs\n", piece_count,
              run_count);
  std::printf("  vellumbird client %9.0f pieces/s, bare libcurl %9.0f pieces/s, ratio %.2f\n", o, p, o / p);
  return 0;
}

int stop() {
  const int run_count = sized(30, 2);
  std::printf("Stop latency: stop_ai_completion called -> transfer ended (%d runs each)\n", run_count);
  struct Case {
    const char* name;
    Reply reply;
    std::size_t events_before_stop;
  };
  const Case cases[] = {
      {"waiting for the head", Reply::hang(), 0},
      {"stream idle", Reply::sse({"a"}, false).end_with(Ending::hang), 1},
  };
  for (const Case& c : cases) {
    ScriptedAiServer server(Scenario{{{"/v1/chat/completions", {c.reply}}}});
    ai::testing_support::AiHost host;
    std::vector<double> task_ended, connection_closed;
    for (int run = 0; run < run_count; ++run) {
      std::atomic<std::size_t> events = 0;
      host.call("stream_ai_completion", completion_args(server.url()), [&](std::string_view, json) { ++events; });
      server.wait_for_requests(static_cast<std::size_t>(run) + 1, 5s);
      while (events < c.events_before_stop) std::this_thread::sleep_for(100us);
      std::this_thread::sleep_for(50ms);  // the transfer settles into its wait
      const auto stopped = Clock::now();
      host.call("stop_ai_completion", json::object());
      while (host.runner.running() != 0) std::this_thread::yield();
      task_ended.push_back(ms(Clock::now() - stopped));
      server.wait_for_client_close(static_cast<std::size_t>(run), 5s);
      if (auto closed = server.requests().at(static_cast<std::size_t>(run)).client_closed)
        connection_closed.push_back(ms(*closed - stopped));
    }
    std::printf(" %s\n", c.name);
    print_row("stop called -> completion task ended", task_ended);
    print_row("stop called -> server saw the connection close", connection_closed);
  }
  std::printf("  target: median <= 20 ms\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "latency") return latency();
  if (what == "stop") return stop();
  if (what == "throughput") return throughput();
  std::fputs("usage: vellumbird-ai-bench latency|throughput|stop\n", stderr);
  return 2;
}
