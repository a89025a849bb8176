#pragma once
// Whether the process is tracking a popup menu of its own (the tray's, a note's caption menu). Work that
// would bring up new topmost windows waits meanwhile: a note opening over the menu would cover the item the
// user is about to click.
#include <windows.h>

#include <atomic>

namespace dj {

inline std::atomic<int>& TrackedMenuCount() {
    static std::atomic<int> count{0};
    return count;
}

inline bool MenuBeingTracked() {
    return TrackedMenuCount().load() > 0;
}

// Shows the menu at the point for owner and returns the command chosen (0 for none), counted as tracked
// while it is open.
inline UINT TrackMenuForCommand(HMENU menu, POINT at, HWND owner) {
    struct Tracking {
        Tracking() { ++TrackedMenuCount(); }
        ~Tracking() { --TrackedMenuCount(); }
    } tracking;
    return static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr));
}

}  // namespace dj
