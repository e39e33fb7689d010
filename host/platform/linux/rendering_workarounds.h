// Hardware acceleration without a GPU render node.
//
// WebKitGTK composites through OpenGL when it may. On a machine without a
// render node (virtual machines, Xvfb) that means a software GL stack that
// costs about 60 MiB more memory than the non-composited path and draws no
// faster. Remove when WebKitGTK picks the non-composited path by itself there.
#pragma once

#include <filesystem>

#include <webkit2/webkit2.h>

namespace vellumbird {

inline void choose_hardware_acceleration(WebKitSettings* settings) {
  std::error_code ec;
  if (!std::filesystem::exists("/dev/dri/renderD128", ec))
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace vellumbird
