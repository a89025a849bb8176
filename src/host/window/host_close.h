#pragma once
// The main window's close, exit and timers as its window procedure hands them over.
#include <windows.h>

#include "host/window/tool_host_state.h"

namespace dj {

void OnHostTimer(ToolHost& host, UINT_PTR id);
void OnHostClose(ToolHost& host);
void OnHostDestroy(ToolHost& host);
void OnHostShutdownDone(ToolHost& host);
void OnHostExitRequest(ToolHost& host);

}  // namespace dj
