#pragma once
// The navigation of the web view to the page, with its fallbacks: the page folder under the app host,
// else the page as a string with the style sheet inlined, else the error page.
#include "host/window/tool_host_state.h"

namespace dj {

void NavigateToPage(ToolHost& host);

}  // namespace dj
