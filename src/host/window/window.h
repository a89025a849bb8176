#pragma once
// The window part of the web tool host, as the other parts and window mode see it: the run of window mode
// from start to end, the one host object (tool_host_state.h, with the configuration every tool gives it)
// and the main window, a borderless window with a 6-pixel resize ring in the theme colour around the web
// view, revealed when the page has painted, hidden by an ordinary close and really closed only on an exit
// request. The Desktop Window Manager attributes (host_dwm.h) are the splash's too. Everything here runs
// on the UI thread.
#include <windows.h>

#include <optional>
#include <string_view>

#include "host/window/host_dwm.h"
#include "host/window/tool_host_config.h"
#include "host/window/tool_host_state.h"

namespace dj {

// Runs window mode to its end and returns the process exit code.
int RunToolHost(const ToolHostConfig& config);

// The parts of a host run around its message loop, apart so that tests can run a host on their own loop.
// Steps before the message loop: executable folder, window classes, main window (with the splash),
// reveal timer, runner, web view start. False when the window could not be created (exit code 1).
bool StartToolHost(ToolHost& host);
// Steps after the loop: event sink and manager window withdrawn, runner stopped, web view objects released.
void TearDownToolHost(ToolHost& host);

// The main and the splash window class; false when the main class cannot be registered.
bool RegisterHostClasses(ToolHost& host);
// Placement, creation and set-up of the main window (the splash included); false when it was not created.
bool CreateMainWindow(ToolHost& host);

// Gives the controller the web view's rectangle (the client area inside the ring).
void UpdateWebViewBounds(ToolHost& host);
// Writes the window's normal rectangle and maximised state under the settings key, as switched on.
void SaveWindowPlacement(ToolHost& host);
// The page's switches for saving the window's size and position, kept and stored under the settings key.
void SetPlacementSaving(ToolHost& host, bool saveSize, bool savePosition);
// Writes "ZoomPermille" for a zoom factor.
void SaveZoomPermille(ToolHost& host, double zoom);
// The stored zoom in [250, 5000]; nullopt when none is stored.
std::optional<int> ReadZoomPermille(const ToolHost& host);

// Shows the window the first time: splash gone, window visible and in front.
void RevealMainWindow(ToolHost& host);

// The page's "__theme:" and "__border:" messages.
void ApplyThemeMessage(ToolHost& host, std::wstring_view message);
void ApplyBorderMessage(ToolHost& host, std::wstring_view message);
// The page's window-control words ("drag", "min", "max", "close", "close-ready", "close-cancel"); false
// when the text is none of them.
bool HandleWindowControl(ToolHost& host, std::wstring_view word);

// The final close: preferences saved, runner shut down, the engine stopped on a shutdown thread, the window
// destroyed when that is done or when the close time-out runs out.
void BeginFinalClose(ToolHost& host);

// The main window procedure (registered by RegisterHostClasses).
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The text of the message box that ends the program when no web view can be started.
extern const wchar_t kNoBrowserMessage[];

}  // namespace dj
