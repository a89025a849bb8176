/*
 * Shows the page's frames in a child window and turns the messages that window receives into input
 * calls on its owner. WindowProc finds the object through the window's user data, and Handle picks
 * the method for a message. Frames go the other way: SetFrame stores the newest and invalidates
 * what changed, and a later WM_PAINT draws it and tells the paint observer. window_ is set during
 * creation and becomes null again when the window is destroyed, which can happen before the object
 * itself goes.
 */
#include "webview/view_window.h"

#include <imm.h>
#include <shellapi.h>
#include <windowsx.h>
#include <algorithm>

#include "platform/dropped_files.h"

namespace dj::webview {

namespace {

constexpr wchar_t kClassName[] = L"DeskjotterWebView";

// A class that already exists counts as success. No background brush is set, because Paint fills
// what the frame leaves uncovered.
bool RegisterViewClass(WNDPROC proc) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;  // double clicks reach the page as presses with a click count of 2
    wc.lpfnWndProc = proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

int ButtonsFrom(WPARAM keys) {
    int buttons = 0;
    if (keys & MK_LBUTTON) buttons |= kButtonLeft;
    if (keys & MK_RBUTTON) buttons |= kButtonRight;
    if (keys & MK_MBUTTON) buttons |= kButtonMiddle;
    if (keys & MK_XBUTTON1) buttons |= kButtonBack;
    if (keys & MK_XBUTTON2) buttons |= kButtonForward;
    return buttons;
}

// The MK_ flags of a mouse message do not include Alt, so it is read from the key state, where a
// negative value means held down.
int ModifiersFrom(WPARAM keys) {
    int modifiers = 0;
    if (keys & MK_CONTROL) modifiers |= kModifierCtrl;
    if (keys & MK_SHIFT) modifiers |= kModifierShift;
    if (::GetKeyState(VK_MENU) < 0) modifiers |= kModifierAlt;
    return modifiers;
}

// Asks twice: the call without a buffer returns the length in bytes, the second fills the text.
// Six bytes make three UTF-16 units. A negative length is an error code and gives an empty text,
// as zero does.
std::wstring CompositionText(HIMC context, DWORD kind) {
    const LONG bytes = ::ImmGetCompositionStringW(context, kind, nullptr, 0);
    if (bytes <= 0) return {};
    std::wstring text(static_cast<size_t>(bytes) / sizeof(wchar_t), L'\0');
    ::ImmGetCompositionStringW(context, kind, text.data(), static_cast<DWORD>(bytes));
    return text;
}

}  // namespace

// GetKeyState follows the messages the thread has already taken from its queue, so the answer fits
// the message being handled, not the keyboard at this instant.
int CurrentModifiers() {
    int modifiers = 0;
    if (::GetKeyState(VK_CONTROL) < 0) modifiers |= kModifierCtrl;
    if (::GetKeyState(VK_SHIFT) < 0) modifiers |= kModifierShift;
    if (::GetKeyState(VK_MENU) < 0) modifiers |= kModifierAlt;
    if (::GetKeyState(VK_LWIN) < 0 || ::GetKeyState(VK_RWIN) < 0) modifiers |= kModifierMeta;
    return modifiers;
}

std::unique_ptr<ViewWindow> ViewWindow::Create(HWND parent, const RECT& bounds, COLORREF background,
                                               ViewWindowOwner* owner) {
    // Runs once per process; a failure is remembered too, and later calls then return null at
    // once.
    static const bool registered = RegisterViewClass(&ViewWindow::WindowProc);
    if (!registered) return nullptr;
    std::unique_ptr<ViewWindow> view(new ViewWindow(owner));
    view->background_ = background;
    // The object's pointer travels as the creation parameter to WindowProc, which sets window_ at
    // WM_NCCREATE, so messages sent during creation already reach Handle.
    const HWND window =
        ::CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, bounds.left,
                          bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, parent, nullptr,
                          ::GetModuleHandleW(nullptr), view.get());
    if (!window) return nullptr;
    ::DragAcceptFiles(window, TRUE);
    return view;
}

// The link from window to object is cut first, because DestroyWindow sends messages before it
// returns; without the link they go to DefWindowProcW instead of an object being destroyed.
ViewWindow::~ViewWindow() {
    if (window_) {
        const HWND window = window_;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        window_ = nullptr;
        ::DestroyWindow(window);
    }
}

void ViewWindow::SetFrame(std::shared_ptr<const Frame> frame) {
    // Only the rows that changed since the frame on screen are painted again (and sent to the display).
    RECT band{};
    // Worked out before the move below replaces frame_. The changed rows hold only against the
    // frame they were computed from, so base must name the stored frame and the sizes must agree.
    // With serial 7 stored, a frame with base 7 and rows 40 to 60 repaints 20 rows; one with base
    // 6 repaints everything.
    const bool partial = frame && frame_ && frame->base != 0 && frame->base == frame_->serial &&
                         frame->width == frame_->width && frame->height == frame_->height;
    if (partial) band = RECT{0, frame->changedTop, frame->width, frame->changedBottom};
    frame_ = std::move(frame);
    // Counts calls, not the frame's own serial. When several frames arrive before one paint,
    // OnPaint reports only the newest.
    ++frameSerial_;
    if (!window_) return;
    if (!partial) {
        ::InvalidateRect(window_, nullptr, FALSE);
    } else if (band.bottom > band.top) {
        ::InvalidateRect(window_, &band, FALSE);
    } else if (paintObserver_) {
        // Nothing changed, but whoever watches the painting is told of the frame all the same.
        const RECT pixel{0, 0, 1, 1};
        ::InvalidateRect(window_, &pixel, FALSE);
    }
}

void ViewWindow::SetPaintObserver(void (*observer)(void* context, const Frame& frame), void* context) {
    paintObserver_ = observer;
    paintContext_ = context;
    // Counts the present frame as reported, so a new observer hears only of frames set after this
    // call.
    reportedSerial_ = frameSerial_;
}

void ViewWindow::SetBackground(COLORREF color) {
    background_ = color;
    if (window_) ::InvalidateRect(window_, nullptr, FALSE);
}

// Draws the frame unscaled from the top left corner and fills the rest with the background. The
// whole area must be covered, since WM_ERASEBKGND erases nothing.
void ViewWindow::Paint(HDC dc, const RECT& area) const {
    int frameWidth = 0, frameHeight = 0;
    if (frame_ && frame_->width > 0 && frame_->height > 0) {
        frameWidth = frame_->width;
        frameHeight = frame_->height;
        // Only the frame's rows within the area: the band is handed over as a picture of its own.
        const int top = std::max<int>(0, area.top), bottom = std::min<int>(frameHeight, area.bottom);
        if (bottom > top) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = frameWidth;
            info.bmiHeader.biHeight = -(bottom - top);  // top-down rows
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            // Rows are packed without padding: with a width of 800 and a top of 100, the band
            // starts at pixel 80000.
            const std::uint32_t* rows =
                frame_->pixels.data() + static_cast<size_t>(top) * static_cast<size_t>(frameWidth);
            ::SetDIBitsToDevice(dc, 0, top, static_cast<DWORD>(frameWidth), static_cast<DWORD>(bottom - top),
                                0, 0, 0, static_cast<UINT>(bottom - top), rows, &info, DIB_RGB_COLORS);
        }
    }
    const HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(DC_BRUSH));
    const COLORREF oldColor = ::SetDCBrushColor(dc, background_);
    // The strips do not overlap: for a frame of 800 x 600 and an area of 1000 x 700, right spans x
    // 800 to 1000 over the full height, and below spans x 0 to 800, y 600 to 700. Without a frame
    // both sizes are 0, so right covers the area alone.
    const RECT right{frameWidth, area.top, std::max<LONG>(area.right, frameWidth), area.bottom};
    const RECT below{area.left, frameHeight, std::min<LONG>(area.right, frameWidth),
                     std::max<LONG>(area.bottom, frameHeight)};
    for (const RECT& r : {right, below})
        if (r.right > r.left && r.bottom > r.top)
            ::PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
    ::SetDCBrushColor(dc, oldColor);
    ::SelectObject(dc, oldBrush);
}

LRESULT ViewWindow::OnPaint() {
    PAINTSTRUCT ps;
    const HDC dc = ::BeginPaint(window_, &ps);
    Paint(dc, ps.rcPaint);
    ::EndPaint(window_, &ps);
    if (paintObserver_ && frame_ && reportedSerial_ != frameSerial_) {
        // Stored before the call, so that a paint set off by the observer does not report the same
        // frame again.
        reportedSerial_ = frameSerial_;
        // This reference keeps the frame alive even if the observer calls SetFrame.
        const std::shared_ptr<const Frame> painted = frame_;
        paintObserver_(paintContext_, *painted);
    }
    return 0;
}

void ViewWindow::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    MouseInput input;
    // The macros keep the sign: while the mouse is captured, a position left of or above the
    // window is negative.
    input.x = GET_X_LPARAM(lParam);
    input.y = GET_Y_LPARAM(lParam);
    input.buttons = ButtonsFrom(GET_KEYSTATE_WPARAM(wParam));
    input.modifiers = ModifiersFrom(GET_KEYSTATE_WPARAM(wParam));
    switch (message) {
        case WM_MOUSEMOVE:
            input.action = MouseAction::Move;
            if (!trackingLeave_) {
                // One request yields one WM_MOUSELEAVE. Handle clears the flag when that arrives,
                // so the next move asks again; a failed request is also retried at the next move.
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
                trackingLeave_ = ::TrackMouseEvent(&track) != FALSE;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            input.button = MouseButton::Left;
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            input.button = MouseButton::Right;
            break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            input.button = MouseButton::Middle;
            break;
        case WM_LBUTTONUP:
            input.button = MouseButton::Left;
            break;
        case WM_RBUTTONUP:
            input.button = MouseButton::Right;
            break;
        case WM_MBUTTONUP:
            input.button = MouseButton::Middle;
            break;
        case WM_XBUTTONDOWN:
        case WM_XBUTTONDBLCLK:
        case WM_XBUTTONUP:
            input.button = GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? MouseButton::Back : MouseButton::Forward;
            break;
        default:
            break;
    }
    // With CS_DBLCLKS the second press arrives as a DBLCLK message in place of a DOWN, so both
    // count as presses. A move keeps the default action and a click count of 0.
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
            input.action = MouseAction::Down;
            input.clickCount = 1;
            break;
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
        case WM_XBUTTONDBLCLK:
            input.action = MouseAction::Down;
            input.clickCount = 2;
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_XBUTTONUP:
            input.action = MouseAction::Up;
            input.clickCount = 1;
            break;
        default:
            break;
    }
    if (input.action == MouseAction::Down) {
        // A press gives the page the keyboard and keeps the mouse until the last button is released.
        if (::GetFocus() != window_) ::SetFocus(window_);
        ::SetCapture(window_);
    } else if (input.action == MouseAction::Up && input.buttons == 0 && ::GetCapture() == window_) {
        ::ReleaseCapture();
    }
    owner_->OnMouseInput(input);
}

void ViewWindow::OnWheel(UINT message, WPARAM wParam, LPARAM lParam) {
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // screen coordinates for wheel messages
    ::ScreenToClient(window_, &point);
    MouseInput input;
    input.action = MouseAction::Wheel;
    input.x = point.x;
    input.y = point.y;
    input.buttons = ButtonsFrom(GET_KEYSTATE_WPARAM(wParam));
    input.modifiers = ModifiersFrom(GET_KEYSTATE_WPARAM(wParam));
    // One notch away from the user is 120 here and becomes a wheelDeltaY of -120.
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    if (message == WM_MOUSEWHEEL)
        input.wheelDeltaY = -delta;  // wheel away from the user scrolls up
    else
        input.wheelDeltaX = delta;
    owner_->OnMouseInput(input);
}

// One message may carry both a result and a new composition, so the commit goes out before the
// update. The message is not passed to DefWindowProcW, which would turn the result into character
// messages and enter the text twice.
LRESULT ViewWindow::OnImeComposition(WPARAM, LPARAM lParam) {
    const HIMC context = ::ImmGetContext(window_);
    if (!context) return 0;
    if (lParam & GCS_RESULTSTR) {
        CompositionInput input;
        input.action = CompositionAction::Commit;
        input.text = CompositionText(context, GCS_RESULTSTR);
        // Cleared so that the WM_IME_ENDCOMPOSITION that follows does not send a Cancel after the
        // commit.
        composing_ = false;
        owner_->OnCompositionInput(input);
    }
    if (lParam & GCS_COMPSTR) {
        CompositionInput input;
        input.text = CompositionText(context, GCS_COMPSTR);
        if (input.text.empty()) {
            // Only a composition the owner has been told of is cancelled; an empty text after a
            // commit sends nothing.
            if (composing_) {
                input.action = CompositionAction::Cancel;
                composing_ = false;
                owner_->OnCompositionInput(input);
            }
        } else {
            input.action = CompositionAction::Update;
            // For GCS_CURSORPOS the position is the return value itself, so no buffer is needed.
            // Without the flag the caret goes to the end of the text.
            input.cursor = (lParam & GCS_CURSORPOS)
                               ? ::ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0)
                               : static_cast<int>(input.text.size());
            composing_ = true;
            owner_->OnCompositionInput(input);
        }
    }
    ::ImmReleaseContext(window_, context);
    return 0;
}

void ViewWindow::OnDropFiles(HDROP drop) {
    // Paths and point are both taken before DragFinish, which frees the drop handle.
    const std::vector<std::wstring> paths = DroppedFilePaths(drop);
    POINT point{};
    ::DragQueryPoint(drop, &point);
    ::DragFinish(drop);
    if (!paths.empty()) owner_->OnFilesDropped(paths, point);
}

LRESULT ViewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            return OnPaint();
        case WM_PRINTCLIENT: {
            RECT client;
            ::GetClientRect(window_, &client);
            // Draws into the caller's device context without going through OnPaint, so the
            // observer is not told.
            Paint(reinterpret_cast<HDC>(wParam), client);
            return 0;
        }
        case WM_ERASEBKGND:
            // Nonzero reports the background as erased; filling it before Paint draws over it
            // would flicker.
            return 1;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
            OnMouse(message, wParam, lParam);
            return 0;
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
        case WM_XBUTTONDBLCLK:
            OnMouse(message, wParam, lParam);
            // The X button messages, unlike the other buttons, are documented to return TRUE when
            // handled.
            return TRUE;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            OnWheel(message, wParam, lParam);
            return 0;
        case WM_MOUSELEAVE: {
            trackingLeave_ = false;
            MouseInput input;
            input.action = MouseAction::Leave;
            owner_->OnMouseInput(input);
            return 0;
        }
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
            // A key the owner does not take goes on to DefWindowProcW, which keeps system keys
            // such as Alt+F4 working.
            if (owner_->OnKeyMessage(message, wParam, lParam)) return 0;
            break;
        case WM_GETDLGCODE:
            // Inside a dialog, Tab, the arrows and Enter would otherwise serve its navigation and
            // not reach the page.
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTTAB;
        case WM_IME_SETCONTEXT:
            // The page shows the composition itself, inline; the system's own composition window stays away.
            return ::DefWindowProcW(window_, message, wParam,
                                    lParam & ~static_cast<LPARAM>(ISC_SHOWUICOMPOSITIONWINDOW));
        case WM_IME_STARTCOMPOSITION:
            return 0;
        case WM_IME_COMPOSITION:
            return OnImeComposition(wParam, lParam);
        case WM_IME_ENDCOMPOSITION:
            // Still set only when the composition ends without a commit or a cancel having been
            // sent.
            if (composing_) {
                composing_ = false;
                CompositionInput input;
                input.action = CompositionAction::Cancel;
                owner_->OnCompositionInput(input);
            }
            return 0;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK ViewWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Stores the object in the window before other messages need it; returning FALSE stops the
    // creation.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* view = static_cast<ViewWindow*>(create->lpCreateParams);
        if (!view) return FALSE;
        view->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    auto* view = reinterpret_cast<ViewWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // The last message of the window. A parent's destruction takes this child with it, and
    // clearing window_ keeps the destructor from destroying it a second time.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (view) view->window_ = nullptr;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    // Covers messages that come before WM_NCCREATE or after the destructor has cut the link.
    if (!view || !view->window_) return ::DefWindowProcW(window, message, wParam, lParam);
    return view->Handle(message, wParam, lParam);
}

}  // namespace dj::webview
