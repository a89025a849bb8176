#include "webview/diagnostics.h"

#include "webview/controller_core.h"

namespace dj::webview {

bool SetFramePaintedHandler(Controller& controller, FramePaintedHandler handler, void* context) {
    auto* core = dynamic_cast<ControllerCore*>(&controller);
    if (!core || !core->ChildView()) return false;
    core->ChildView()->SetPaintObserver(handler, context);
    return true;
}

}  // namespace dj::webview
