#include "host/window/host_initial_placement.h"

#include <windows.h>

#include <shellscalingapi.h>

#include "host/window/host_frame.h"
#include "host/window/host_settings.h"

namespace dj {
namespace {

HostSize PrimaryScreen() {
    return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

std::optional<HostRect> NearestWorkArea(const HostRect& rect) {
    const RECT probe{rect.left, rect.top, rect.right, rect.bottom};
    HMONITOR monitor = ::MonitorFromRect(&probe, MONITOR_DEFAULTTONEAREST);
    if (!monitor) return std::nullopt;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetMonitorInfoW(monitor, &info)) return std::nullopt;
    return HostRect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

// The scale of the monitor a rectangle lies on most (the nearest one when it lies on none).
int MonitorDpiOf(const HostRect& rect) {
    const RECT probe{rect.left, rect.top, rect.right, rect.bottom};
    HMONITOR monitor = ::MonitorFromRect(&probe, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 0, dpiY = 0;
    if (!monitor || FAILED(::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiY == 0)
        return 96;
    return static_cast<int>(dpiY);
}

}  // namespace

HostSize HostDefaultSize(const ToolHostConfig& config) {
    return {config.defaultWidth < 1 ? 880 : config.defaultWidth,
            config.defaultHeight < 1 ? 660 : config.defaultHeight};
}

HostSize HostMinimumSize(const ToolHostConfig& config) {
    return {config.minWidth < 1 ? 720 : config.minWidth, config.minHeight < 1 ? 520 : config.minHeight};
}

HostRect ComputeInitialPlacement(ToolHost& host) {
    const HostWindowPrefs prefs = ReadHostWindowPrefs(host.window.settingsKey);
    host.window.saveSize = prefs.saveSize;
    host.window.savePosition = prefs.savePosition;
    const HostSize screen = PrimaryScreen();
    // The configured sizes are 96-dpi units, taken at the scale of the monitor the window goes to; a stored
    // rectangle is the screen's pixels, as the system gave it.
    const PlacementPlan first = PlanInitialPlacement(prefs.saved, prefs.saveSize, prefs.savePosition,
                                                     HostDefaultSize(host.config), screen);
    host.window.dpi = MonitorDpiOf(first.rect);
    const HostSize defaultSize = HostScaledSize(HostDefaultSize(host.config), host.window.dpi);
    const PlacementPlan plan =
        PlanInitialPlacement(prefs.saved, prefs.saveSize, prefs.savePosition, defaultSize, screen);
    host.window.startMaximized = plan.startMaximized;
    const std::optional<HostRect> workArea = NearestWorkArea(plan.rect);
    // The defaults centred on the screen stand as they are, unless the scale made them larger than the work
    // area (880 x 660 units are 1760 x 1320 pixels at 200%): then they are cut to it like a stored size.
    const bool defaultsFit =
        !workArea || (plan.rect.Width() <= workArea->Width() && plan.rect.Height() <= workArea->Height());
    if (!plan.fit && defaultsFit) return plan.rect;
    return FitToWorkArea(plan.rect, defaultSize,
                         HostScaledSize(HostMinimumSize(host.config), host.window.dpi), workArea, screen);
}

}  // namespace dj
