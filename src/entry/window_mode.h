#pragma once
#include <windows.h>

#include <string>

#include "host/window/window.h"

namespace dj {

// This program's host configuration; hostCommandLine must outlive the record.
ToolHostConfig MakeDeskjotterHostConfig(HINSTANCE instance, const wchar_t* hostCommandLine);

// The notes, the tray, the hotkeys and the local API come up beside the browser, not after the page's first
// command: a script's first command after an automatic start waits for the engine only. The page's first
// command then finds the engine ready, or waiting for it gives the same answer. UI thread, once the host's
// window exists.
void StartEngineBesideTheBrowser();

// Fills the host configuration with this program's values and runs the host; when the host is done, waits
// until every note is saved and ends the process with the host's exit code: it does not return.
int RunWindowMode(HINSTANCE instance, const std::wstring& hostCommandLine);

}  // namespace dj
