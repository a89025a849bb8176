#pragma once
// For benchmarks and tests: watching what the controller's child window paints.
#include "webview/frame.h"
#include "webview/webview.h"

namespace dj::webview {

// Called on the UI thread after a new frame of the page was painted into the child window (a frame
// painted again, for a repaint, is not reported again). A null handler stops the calls. False when the
// controller is closed or not of this layer.
using FramePaintedHandler = void (*)(void* context, const Frame& frame);
bool SetFramePaintedHandler(Controller& controller, FramePaintedHandler handler, void* context);

}  // namespace dj::webview
