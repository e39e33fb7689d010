// The host's shared state: what the command bodies reach besides their
// arguments. Created once per process (window or `vellumbird invoke`) and
// kept until it ends; each member guards itself.
#pragma once

namespace vellumbird {

struct HostState {
  // The completion slot and the PDF engine join here as they are built.
};

}  // namespace vellumbird
