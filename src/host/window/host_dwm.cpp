#include "host/window/host_dwm.h"

#include <dwmapi.h>

namespace dj {

bool SetDwmAttribute(HWND window, DWORD attribute, DWORD value) {
    return SUCCEEDED(::DwmSetWindowAttribute(window, attribute, &value, sizeof(value)));
}

bool CloakWindow(HWND window) {
    if (!SetDwmAttribute(window, kDwmCloak, TRUE)) return false;
    DWORD cloaked = 0;
    return SUCCEEDED(::DwmGetWindowAttribute(window, kDwmCloaked, &cloaked, sizeof(cloaked))) && cloaked != 0;
}

void ExtendFrameByOnePixel(HWND window) {
    const MARGINS margins{1, 1, 1, 1};
    ::DwmExtendFrameIntoClientArea(window, &margins);
}

void FlushDwm() {
    ::DwmFlush();
}

}  // namespace dj
