#pragma once
#include "host/window/tool_host_config.h"

namespace dj {

// Runs window mode to its end and returns the process exit code.
int RunToolHost(const ToolHostConfig& config);

}  // namespace dj
