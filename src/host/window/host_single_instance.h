#pragma once
// One running instance per tool name: a second start hands its command line to the first instance's window
// (WM_COPYDATA tagged COPYDATA_LAUNCH_TAG) and ends.
#include <windows.h>

#include <string>

namespace dj {

struct ToolHost;

enum class InstanceCheck { Continue, HandedOver };

// Creates or opens the tool's mutex. When another instance holds it and its window exists, hands the command
// line over, shows that window in front and answers HandedOver. The mutex of a first instance stays open
// for the life of the process.
InstanceCheck CheckSingleInstance(const std::wstring& mutexName, const std::wstring& windowClassName,
                                  const wchar_t* commandLine);

// The receiving side's rule for a hand-over message: the launch args it carries, or false when it is not one
// (no data, another tag, fewer than two bytes). Stops at the first NUL and at cbData / 2 units.
bool LaunchArgsFromCopyData(const COPYDATASTRUCT* data, std::wstring* args);

// WM_COPYDATA: a second instance's command line.
void ReceiveHandOver(ToolHost& host, const COPYDATASTRUCT* data);

}  // namespace dj
