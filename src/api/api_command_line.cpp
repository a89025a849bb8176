#include "api/api_command_line.h"

namespace dj {

// The pipe client is not built yet: no command line is an API request so far.
int RunApiCommandLine() { return -1; }

}  // namespace dj
