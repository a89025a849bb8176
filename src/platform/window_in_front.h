#pragma once
// A window the user asked for, in front of every note: notes are topmost, so a window that merely takes the
// foreground stays under them. It joins the topmost band while it is the active window and leaves it when
// the user turns elsewhere, so that it never covers what the user chose afterwards.
#include <windows.h>

namespace dj {

// Shows window (restored from the taskbar if need be), puts it at the top of the topmost band and gives it
// the foreground. Any thread.
void BringWindowAboveNotes(HWND window);

// For the window's WM_ACTIVATE: on deactivation the window leaves the topmost band, behind the window now
// active, unless that window is one it owns (its own message box or dialog, which must stay above it).
void LeaveTopmostBandWhenDeactivated(HWND window, WPARAM wParam, LPARAM lParam);

}  // namespace dj
