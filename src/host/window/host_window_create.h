#pragma once
// What the main window's creation sets up and the reveal sets again.
#include "host/window/tool_host_state.h"

namespace dj {

// The border colour on the frame (a no-op where the system has no such attribute).
void ApplyBorderToFrame(const ToolHost& host);
// The window's big and small icons from the configured icon resource.
void SetHostWindowIcons(const ToolHost& host);

}  // namespace dj
