#include "host/window/host_initial_placement.h"

#include <windows.h>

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
    const PlacementPlan plan = PlanInitialPlacement(prefs.saved, prefs.saveSize, prefs.savePosition,
                                                    HostDefaultSize(host.config), screen);
    host.window.startMaximized = plan.startMaximized;
    if (!plan.fit) return plan.rect;
    return FitToWorkArea(plan.rect, HostDefaultSize(host.config), HostMinimumSize(host.config),
                         NearestWorkArea(plan.rect), screen);
}

}  // namespace dj
