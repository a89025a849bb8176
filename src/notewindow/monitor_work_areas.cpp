#include "notewindow/monitor_work_areas.h"

#include <windows.h>

#include <new>

namespace dj {
namespace {

BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM context) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (::GetMonitorInfoW(monitor, &info)) {
        const RECT& r = info.rcWork;
        // A system callback: nothing may leave it as an exception. Without memory the areas found so far
        // are all there is.
        try {
            reinterpret_cast<std::vector<NoteRect>*>(context)->push_back({r.left, r.top, r.right, r.bottom});
        } catch (const std::bad_alloc&) {
            return FALSE;
        }
    }
    return TRUE;
}

}  // namespace

std::vector<NoteRect> MonitorWorkAreas() {
    std::vector<NoteRect> areas;
    ::EnumDisplayMonitors(nullptr, nullptr, &AddWorkArea, reinterpret_cast<LPARAM>(&areas));
    return areas;
}

}  // namespace dj
