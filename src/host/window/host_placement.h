#pragma once
// Where the main window opens: the stored rectangle when it is sound and reachable, else the default size,
// centred. Pure arithmetic: the caller reads the registry and the monitors.
#include <optional>

#include "platform/plain_geometry.h"

namespace dj {

using HostRect = PlainRect;
using HostSize = PlainSize;

// The stored "WinX", "WinY", "WinW", "WinH", "WinMax" as read (validity decided by the reader).
struct SavedPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool positionValid = false;
    bool sizeValid = false;
    bool maximized = false;
};

struct PlacementPlan {
    HostRect rect;
    bool fit = false;  // rect comes from stored values and must be fitted to a monitor
    bool startMaximized = false;
};

// Centred on a screen of that size (integer division toward zero).
HostRect CenteredOnScreen(HostSize size, HostSize screen);

// The rectangle before fitting: defaults centred on the primary screen when nothing usable is stored.
PlacementPlan PlanInitialPlacement(const SavedPlacement& saved, bool saveSize, bool savePosition,
                                   HostSize defaultSize, HostSize screen);

// Fits a rectangle to the work area of the monitor nearest to it (none: no monitor information). A rectangle
// smaller than the minimum or empty takes the default size; one larger than the work area is cut to it; it
// is centred in the work area when it was replaced, cut, or would leave less than min(width, 80) x
// min(height, 40) pixels on the work area.
HostRect FitToWorkArea(const HostRect& rect, HostSize defaultSize, HostSize minimumSize,
                       const std::optional<HostRect>& workArea, HostSize screen);

}  // namespace dj
