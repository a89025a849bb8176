// Process entry: one executable, three uses (window, --api client, manual).
#include <windows.h>

#include "entry/command_line_mode.h"
#include "entry/mode_selection.h"
#include "entry/window_mode.h"
#include "platform/command_line_split.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR commandLine, int /*showCommand*/) {
    const dj::ModeDecision decision = dj::DecideMode(commandLine, dj::SplitProcessCommandLine());
    if (decision.commandLineMode) return dj::RunCommandLineMode();
    return dj::RunWindowMode(instance, decision.hostCommandLine);
}
