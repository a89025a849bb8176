#include "webview/controller_core.h"

#include <cmath>

#include "webview/logic/zoom_steps.h"

namespace dj::webview {

namespace {

bool IsKeyDown(UINT message) {
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

KeyEventKind KindOf(UINT message) {
    switch (message) {
        case WM_KEYDOWN:
            return KeyEventKind::KeyDown;
        case WM_KEYUP:
            return KeyEventKind::KeyUp;
        case WM_SYSKEYDOWN:
            return KeyEventKind::SystemKeyDown;
        default:
            return KeyEventKind::SystemKeyUp;
    }
}

// As the platform defines an accelerator: Ctrl or Alt held, or a key that types no character.
bool IsAcceleratorKey(UINT virtualKey, int modifiers) {
    if (modifiers & (kModifierCtrl | kModifierAlt)) return true;
    return virtualKey != VK_PACKET && ::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_CHAR) == 0;
}

}  // namespace

COLORREF ToColorRef(Color color) {
    return RGB(color.r, color.g, color.b);
}

ControllerCore::ControllerCore(std::shared_ptr<UiQueue> queue, HWND parent, Color background)
    : background_(background), queue_(std::move(queue)), parent_(parent) {}

ControllerCore::~ControllerCore() {
    view_.reset();
}

bool ControllerCore::CreateView() {
    if (parent_ && ::IsWindow(parent_)) ::GetClientRect(parent_, &bounds_);
    view_ = ViewWindow::Create(parent_, bounds_, ToColorRef(background_), this);
    return view_ != nullptr;
}

double ControllerCore::PageScale() const {
    const UINT dpi = view_ ? ::GetDpiForWindow(view_->Handle()) : 0;
    return zoom_ * (dpi > 0 ? dpi / 96.0 : 1.0);
}

HRESULT ControllerCore::SetBounds(const RECT& bounds) {
    if (closed_) return kClosedResult;
    bounds_ = bounds;
    if (view_) {
        ::SetWindowPos(view_->Handle(), nullptr, bounds.left, bounds.top,
                       std::max<LONG>(0, bounds.right - bounds.left),
                       std::max<LONG>(0, bounds.bottom - bounds.top), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ApplyGeometry();
    return S_OK;
}

HRESULT ControllerCore::GetBounds(RECT* bounds) const {
    if (!bounds) return E_POINTER;
    if (closed_) return kClosedResult;
    *bounds = bounds_;
    return S_OK;
}

HRESULT ControllerCore::SetIsVisible(bool visible) {
    if (closed_) return kClosedResult;
    if (visible_ == visible) return S_OK;
    visible_ = visible;
    if (view_) ::ShowWindow(view_->Handle(), visible ? SW_SHOWNA : SW_HIDE);
    ApplyVisibility();
    return S_OK;
}

HRESULT ControllerCore::GetIsVisible(bool* visible) const {
    if (!visible) return E_POINTER;
    if (closed_) return kClosedResult;
    *visible = visible_;
    return S_OK;
}

HRESULT ControllerCore::SetZoomFactor(double zoom) {
    if (closed_) return kClosedResult;
    if (!std::isfinite(zoom) || zoom <= 0) return E_INVALIDARG;
    ChangeZoom(ClampZoomFactor(zoom));
    return S_OK;
}

HRESULT ControllerCore::GetZoomFactor(double* zoom) const {
    if (!zoom) return E_POINTER;
    if (closed_) return kClosedResult;
    *zoom = zoom_;
    return S_OK;
}

void ControllerCore::ChangeZoom(double zoom) {
    if (std::fabs(zoom - zoom_) < 1e-9) return;
    zoom_ = zoom;
    ApplyGeometry();
    queue_->Post([weak = self_] {
        if (auto self = weak.lock()) {
            if (!self->closed_) self->zoomChanged_.Raise(static_cast<Controller&>(*self));
        }
    });
}

HRESULT ControllerCore::SetDefaultBackgroundColor(Color color) {
    if (closed_) return kClosedResult;
    // Like the platform, only opaque and fully transparent colours exist.
    if (color.a != 0 && color.a != 255) return E_INVALIDARG;
    background_ = color;
    if (view_) view_->SetBackground(ToColorRef(color));
    ApplyBackground();
    return S_OK;
}

HRESULT ControllerCore::GetDefaultBackgroundColor(Color* color) const {
    if (!color) return E_POINTER;
    if (closed_) return kClosedResult;
    *color = background_;
    return S_OK;
}

EventToken ControllerCore::AddZoomFactorChanged(ZoomFactorChangedHandler handler, void* context) {
    return closed_ ? 0 : zoomChanged_.Add(handler, context);
}

EventToken ControllerCore::AddAcceleratorKeyPressed(AcceleratorKeyPressedHandler handler, void* context) {
    return closed_ ? 0 : acceleratorKey_.Add(handler, context);
}

std::shared_ptr<WebView> ControllerCore::CoreWebView() {
    if (closed_) return nullptr;
    return webview_;
}

HRESULT ControllerCore::Close() {
    if (closed_) return S_OK;
    closed_ = true;
    OnClose();
    zoomChanged_.Clear();
    acceleratorKey_.Clear();
    if (webview_) webview_->MarkClosed();
    view_.reset();
    return S_OK;
}

void ControllerCore::OnMouseInput(const MouseInput& input) {
    if (closed_) return;
    if (input.action == MouseAction::Wheel && (input.modifiers & kModifierCtrl) && webview_ &&
        webview_->GetSettings().isZoomControlEnabled) {
        if (input.wheelDeltaY != 0) ChangeZoom(StepZoomFactor(zoom_, input.wheelDeltaY < 0 ? 1 : -1));
        return;
    }
    ForwardMouse(input);
}

bool ControllerCore::HandleBrowserKey(const KeyInput& key) {
    const int modifiers = key.modifiers & (kModifierCtrl | kModifierShift | kModifierAlt);
    const bool ctrl = modifiers == kModifierCtrl || modifiers == (kModifierCtrl | kModifierShift);
    if (ctrl && webview_ && webview_->GetSettings().isZoomControlEnabled) {
        switch (key.virtualKey) {
            case VK_OEM_PLUS:
            case VK_ADD:
                ChangeZoom(StepZoomFactor(zoom_, 1));
                return true;
            case VK_OEM_MINUS:
            case VK_SUBTRACT:
                ChangeZoom(StepZoomFactor(zoom_, -1));
                return true;
            case '0':
            case VK_NUMPAD0:
                ChangeZoom(1.0);
                return true;
            default:
                break;
        }
    }
    if ((key.virtualKey == VK_F5 && (modifiers & ~kModifierCtrl) == 0) || (ctrl && key.virtualKey == 'R')) {
        Reload();
        return true;
    }
    // The page's copy, cut and paste go through the system clipboard, not the browser's own.
    const bool shiftOnly = modifiers == kModifierShift;
    if (modifiers == kModifierCtrl && (key.virtualKey == 'C' || key.virtualKey == VK_INSERT)) {
        ForwardClipboardKey(ClipboardCommand::Copy, key);
        return true;
    }
    if ((modifiers == kModifierCtrl && key.virtualKey == 'X') || (shiftOnly && key.virtualKey == VK_DELETE)) {
        ForwardClipboardKey(ClipboardCommand::Cut, key);
        return true;
    }
    if ((modifiers == kModifierCtrl && key.virtualKey == 'V') || (shiftOnly && key.virtualKey == VK_INSERT)) {
        ForwardClipboardKey(ClipboardCommand::Paste, key);
        return true;
    }
    return false;
}

bool ControllerCore::OnKeyMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (closed_) return false;
    if (message == WM_CHAR || message == WM_SYSCHAR) {
        if (suppressChar_) {
            suppressChar_ = false;
            return true;
        }
        if (message == WM_SYSCHAR) return false;  // Alt+letter stays with the system (menus, Alt+F4)
        const wchar_t unit = static_cast<wchar_t>(wParam);
        if (unit >= 0xD800 && unit < 0xDC00) {
            pendingHighSurrogate_ = unit;
            return true;
        }
        KeyInput key;
        key.action = KeyAction::Char;
        key.modifiers = CurrentModifiers();
        key.scanCode = (static_cast<UINT>(lParam) >> 16) & 0xFF;
        if (unit >= 0xDC00 && unit < 0xE000 && pendingHighSurrogate_) key.text += pendingHighSurrogate_;
        pendingHighSurrogate_ = 0;
        key.text += unit;
        // Control characters other than Enter and Tab (Ctrl+letter, Backspace, Escape) type nothing; their
        // key-down events already carry them to the page.
        if (unit < 0x20 && unit != L'\r' && unit != L'\t') return true;
        ForwardKey(key);
        return true;
    }

    const bool down = IsKeyDown(message);
    const bool system = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
    KeyInput key;
    key.action = down ? KeyAction::RawKeyDown : KeyAction::KeyUp;
    key.virtualKey = static_cast<UINT>(wParam);
    key.scanCode = (static_cast<UINT>(lParam) >> 16) & 0xFF;
    key.extended = (lParam & (1 << 24)) != 0;
    key.autoRepeat = down && (lParam & (1 << 30)) != 0;
    key.system = system;
    key.modifiers = CurrentModifiers();
    if (down) suppressChar_ = false;

    if (IsAcceleratorKey(key.virtualKey, key.modifiers) && !acceleratorKey_.Empty()) {
        AcceleratorKeyPressedArgs args;
        args.kind = KindOf(message);
        args.virtualKey = key.virtualKey;
        args.keyEventLParam = lParam;
        acceleratorKey_.Raise(static_cast<Controller&>(*this), args);
        if (closed_) return true;
        if (args.handled) {
            if (down) suppressChar_ = true;
            return true;
        }
    }
    if (down && HandleBrowserKey(key)) {
        suppressChar_ = true;
        return true;
    }
    if (key.virtualKey != VK_PACKET) ForwardKey(key);  // a packet key's character follows as WM_CHAR
    return !system;
}

void ControllerCore::OnCompositionInput(const CompositionInput& input) {
    if (!closed_) ForwardComposition(input);
}

void ControllerCore::OnFilesDropped(const std::vector<std::wstring>& paths, POINT point) {
    if (!closed_) ForwardFiles(paths, point);
}

}  // namespace dj::webview
