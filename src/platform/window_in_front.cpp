#include "platform/window_in_front.h"

namespace dj {

void BringWindowAboveNotes(HWND window) {
    if (!window) return;
    ::ShowWindow(window, ::IsIconic(window) ? SW_RESTORE : SW_SHOW);
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(window);
}

void LeaveTopmostBandWhenDeactivated(HWND window, WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) != WA_INACTIVE) return;
    if (!(::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST)) return;
    HWND activated = reinterpret_cast<HWND>(lParam);
    for (HWND owner = activated; owner; owner = ::GetWindow(owner, GW_OWNER)) {
        if (owner == window) return;
    }
    constexpr UINT kKeep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    ::SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, kKeep);
    // Leaving the band puts the window at the top of the others, over the ordinary window the user turned
    // to: it goes behind that one.
    if (activated && !(::GetWindowLongPtrW(activated, GWL_EXSTYLE) & WS_EX_TOPMOST))
        ::SetWindowPos(window, activated, 0, 0, 0, 0, kKeep);
}

}  // namespace dj
