#include "host/tool_host.h"

namespace dj {

// The manager window is not built yet; window mode ends at once with success.
int RunToolHost(const ToolHostConfig& /*config*/) { return 0; }

}  // namespace dj
