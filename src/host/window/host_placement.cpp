#include "host/window/host_placement.h"

#include <algorithm>

namespace dj {

HostRect CenteredOnScreen(HostSize size, HostSize screen) {
    const int left = (screen.width - size.width) / 2;
    const int top = (screen.height - size.height) / 2;
    return {left, top, left + size.width, top + size.height};
}

PlacementPlan PlanInitialPlacement(const SavedPlacement& saved, bool saveSize, bool savePosition,
                                   HostSize defaultSize, HostSize screen) {
    PlacementPlan plan;
    plan.rect = CenteredOnScreen(defaultSize, screen);
    if (!saved.positionValid && !saved.sizeValid) return plan;
    const bool usePosition = savePosition && saved.positionValid;
    const bool useSize = saveSize && saved.sizeValid;
    if (!usePosition && !useSize) return plan;
    const HostSize size = useSize ? HostSize{saved.width, saved.height} : defaultSize;
    if (usePosition) {
        plan.rect = {saved.x, saved.y, saved.x + size.width, saved.y + size.height};
    } else {
        plan.rect = CenteredOnScreen(size, screen);
    }
    plan.fit = true;
    plan.startMaximized = useSize && saved.maximized;
    return plan;
}

HostRect FitToWorkArea(const HostRect& rect, HostSize defaultSize, HostSize minimumSize,
                       const std::optional<HostRect>& workArea, HostSize screen) {
    // Stored values can be anything a registry editor typed: widen before subtracting.
    const long long storedWidth = static_cast<long long>(rect.right) - rect.left;
    const long long storedHeight = static_cast<long long>(rect.bottom) - rect.top;
    const bool invalid = storedWidth <= 0 || storedHeight <= 0 || storedWidth < minimumSize.width ||
                         storedHeight < minimumSize.height || storedWidth > 0x7FFFFFFF ||
                         storedHeight > 0x7FFFFFFF;
    const int width = invalid ? defaultSize.width : static_cast<int>(storedWidth);
    const int height = invalid ? defaultSize.height : static_cast<int>(storedHeight);

    if (!workArea) {
        HostRect out = invalid ? CenteredOnScreen({width, height}, screen) : rect;
        out.right = out.left + width;
        out.bottom = out.top + height;
        return out;
    }
    const HostRect& work = *workArea;
    const int workWidth = work.Width();
    const int workHeight = work.Height();
    const int w = std::min(workWidth, width);
    const int h = std::min(workHeight, height);
    const int needWidth = std::min(w, 80);
    const int needHeight = std::min(h, 40);
    const long long left = rect.left;
    const long long top = rect.top;
    const bool offScreen = left + w < static_cast<long long>(work.left) + needWidth ||
                           left > static_cast<long long>(work.right) - needWidth ||
                           top + h < static_cast<long long>(work.top) + needHeight ||
                           top > static_cast<long long>(work.bottom) - needHeight;
    HostRect out;
    if (invalid || width > workWidth || height > workHeight || offScreen) {
        out.left = work.left + (workWidth - w) / 2;
        out.top = work.top + (workHeight - h) / 2;
    } else {
        out.left = rect.left;
        out.top = rect.top;
    }
    out.right = out.left + w;
    out.bottom = out.top + h;
    return out;
}

}  // namespace dj
