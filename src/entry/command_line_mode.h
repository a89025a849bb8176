#pragma once

namespace dj {

// True when any argument of the process command line asks for the manual.
bool IsHelpRequest();

// Command-line mode: prints the manual for a help request, otherwise runs the API client. Returns the exit
// code (a negative client result becomes 2).
int RunCommandLineMode();

}  // namespace dj
