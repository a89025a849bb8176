#pragma once
// The main window's first rectangle: stored preferences read, monitors asked, the arithmetic applied.
#include "host/window/host_placement.h"
#include "host/window/tool_host_state.h"

namespace dj {

// The configured sizes with their fallbacks (default 880 x 660, minimum 720 x 520).
HostSize HostDefaultSize(const ToolHostConfig& config);
HostSize HostMinimumSize(const ToolHostConfig& config);

// Reads "SaveWinSize", "SaveWinPos" and the stored placement into the host (save size, save position,
// start maximised) and gives the rectangle to create the window with.
HostRect ComputeInitialPlacement(ToolHost& host);

}  // namespace dj
