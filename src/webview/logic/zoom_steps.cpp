/*
 * Limits zoom factors and moves them along an ascending ladder. Each scan starts at the end that
 * makes its first hit the nearest step.
 */
#include "webview/logic/zoom_steps.h"

#include <cmath>
#include <iterator>

namespace dj::webview {

namespace {
constexpr double kSteps[] = {0.25, 1.0 / 3, 0.5,  2.0 / 3, 0.75, 0.8, 0.9, 1.0, 1.1,
                             1.25, 1.5,     1.75, 2.0,     2.5,  3.0, 4.0, 5.0};
// Keeps a rounded factor from stepping onto itself: 0.333 going up gives 0.5, not 1/3.
constexpr double kTolerance = 0.001;
}  // namespace

double ClampZoomFactor(double zoom) {
    // NaN compares false with both limits and would otherwise pass through.
    if (!std::isfinite(zoom)) return 1.0;
    if (zoom < kMinZoomFactor) return kMinZoomFactor;
    if (zoom > kMaxZoomFactor) return kMaxZoomFactor;
    return zoom;
}

double StepZoomFactor(double zoom, int direction) {
    zoom = ClampZoomFactor(zoom);
    if (direction > 0) {
        for (const double step : kSteps)
            if (step > zoom + kTolerance) return step;
        return kMaxZoomFactor;
    }
    if (direction < 0) {
        for (int i = static_cast<int>(std::size(kSteps)) - 1; i >= 0; --i)
            if (kSteps[i] < zoom - kTolerance) return kSteps[i];
        return kMinZoomFactor;
    }
    return zoom;
}

}  // namespace dj::webview
