#pragma once
// The page steps of the host run that come before the window: the page from the resources, then its folder.
#include "host/window/tool_host_state.h"

namespace dj {

// Page, window title and cli name from the configured resources.
void PreparePage(ToolHost& host);
// The page folder under the local application data folder when the config serves the page from a folder;
// host.webFolder stays empty when the page is to be loaded as a string.
void PreparePageFolder(ToolHost& host);

}  // namespace dj
