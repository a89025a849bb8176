#pragma once

namespace dj {

// The --api command-line client: reads the process command line itself. Returns the process exit code,
// or -1 when the command line holds no API request.
int RunApiCommandLine();

}  // namespace dj
