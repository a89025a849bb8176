#pragma once
// The parts of a host run around its message loop, apart so that tests can run a host on their own loop.
#include "host/window/tool_host_state.h"

namespace dj {

// Steps before the message loop: executable folder, window classes, main window (with the splash),
// reveal timer, runner, web view start. False when the window could not be created (exit code 1).
bool StartToolHost(ToolHost& host);
// Steps after the loop: event sink and manager window withdrawn, runner stopped, web view objects released.
void TearDownToolHost(ToolHost& host);

}  // namespace dj
