#pragma once
// The zoom factors that Ctrl+wheel and Ctrl+plus / Ctrl+minus step through, the browser's familiar ladder.
namespace dj::webview {

constexpr double kMinZoomFactor = 0.25;
constexpr double kMaxZoomFactor = 5.0;

// NaN or infinity gives 1.
double ClampZoomFactor(double zoom);
// The nearest step above (direction > 0) or below (direction < 0) the factor; the end steps stay put.
double StepZoomFactor(double zoom, int direction);

}  // namespace dj::webview
