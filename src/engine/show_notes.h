#pragma once
// Bringing the manager window and the note windows into view. Engine thread.

#include <windows.h>

namespace dj {

// The host's manager window is known and visible.
bool ManagerWindowVisible();

// Shows or hides the manager window without waiting for its thread; until that thread has done it, the
// window counts as shown or hidden as asked.
void SetManagerShownWithoutWaiting(HWND manager, bool shown);

// Shows (or restores from minimised) and activates the manager window when it is known, and in every case
// tells the page to reload with the show event.
void ShowManager();

// Hides a visible manager window, or shows and activates a hidden one (then with the show event). Nothing
// without a manager window. The hide is left to the manager's thread: the engine does not wait for it, and
// takes the window as hidden from the moment it asked.
void ToggleManagerWindow();

// Opens the window of every active note that has none and raises those that have one, in store order.
void ShowAllNotes();

}  // namespace dj
