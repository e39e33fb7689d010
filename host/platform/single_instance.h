// One copy of the windowed program per user session: the first launch owns
// the program's name on the session bus; a later launch hands over to it and
// ends. Main thread only.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace vellumbird {

// The program's name on the session bus, as its desktop entry names it.
inline constexpr const char* kApplicationId = "app.vellumbird.Vellumbird";

class PrimaryInstance {
 public:
  virtual ~PrimaryInstance() = default;  // gives the name up
};

struct InstanceClaim {
  // Set when this process is the first copy: while it lives, `on_activate`
  // runs on the main thread each time another launch hands over.
  std::unique_ptr<PrimaryInstance> primary;
  // Set when another copy runs: it has been asked to show its window, and
  // this process should end with exit code 0.
  bool handed_over = false;
};

// Claims `app_id` on the session bus. Fails only when there is no session
// bus to claim it on; the program then runs as a copy of its own.
std::expected<InstanceClaim, std::string> claim_single_instance(const std::string& app_id,
                                                                std::function<void()> on_activate);

}  // namespace vellumbird
