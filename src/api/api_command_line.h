#pragma once
#include <string>
#include <vector>

#include "api/api_client.h"

namespace dj {

// The --api command-line client: reads the process command line itself. Returns the process exit code
// (0, 2 or 3), or -1 when the command line holds no API request.
int RunApiCommandLine();

// The same for a given split command line (program path first); connect names the pipe (also the one
// --pipe-name prints) and the launcher. Time-out and launching come from the command line.
int RunApiCommandLine(const std::vector<std::wstring>& args, const ApiConnectOptions& connect);

}  // namespace dj
