#pragma once
#include <windows.h>

#include <string>

#include "host/tool_host_config.h"

namespace dj {

// This program's host configuration; hostCommandLine must outlive the record.
ToolHostConfig MakeDeskjotterHostConfig(HINSTANCE instance, const wchar_t* hostCommandLine);

// Fills the host configuration with this program's values and runs the host; returns its exit code.
int RunWindowMode(HINSTANCE instance, const std::wstring& hostCommandLine);

}  // namespace dj
