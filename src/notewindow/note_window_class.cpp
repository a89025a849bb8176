// The note window class and its window procedure: binds the NoteWindow in WM_NCCREATE and hands each
// message to its named handler.
#include <windowsx.h>

#include "notewindow/note_window.h"
#include "notewindow/note_window_handlers.h"

namespace dj {
namespace {

HINSTANCE g_instance = nullptr;  // engine thread: set at registration, used for every window and edit
NoteChangeNotice g_notice;       // engine thread: set at registration

NoteWindow* NoteOf(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* note = static_cast<NoteWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (note) {
            if (note->boundToWindow) *note->boundToWindow = true;
            note->window = window;
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(note));
        }
        return note;
    }
    return reinterpret_cast<NoteWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The handlers copy texts and records, so std::bad_alloc is the one exception that can leave them: running
// out of memory in a note's handler is taken as fatal, not caught here. Nothing else they call throws.
LRESULT CALLBACK NoteWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    NoteWindow* note = NoteOf(window, message, lParam);
    if (!note) return ::DefWindowProcW(window, message, wParam, lParam);
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    switch (message) {
        case WM_CREATE:
            return OnNoteCreate(*note);
        case WM_SIZE:
            LayoutNoteWindow(*note);
            return 0;
        case WM_PAINT:
            OnNotePaint(*note);
            return 0;
        case WM_PRINTCLIENT:
            OnNotePrintClient(*note, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the paint covers every pixel
        case WM_DPICHANGED:
            OnNoteDpiChanged(*note, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_SETFOCUS:
            OnNoteSetFocus(*note);
            return 0;
        case WM_CTLCOLOREDIT:
            return OnNoteCtlColorEdit(*note, reinterpret_cast<HDC>(wParam));
        case WM_ACTIVATE:
            return OnNoteActivate(*note, wParam, lParam);
        case WM_MOUSEACTIVATE:
            return OnNoteMouseActivate(*note, wParam, lParam);
        case WM_SETCURSOR:
            return OnNoteSetCursor(*note);
        case WM_LBUTTONDOWN:
            return OnNoteLButtonDown(*note, x, y, wParam, lParam);
        case WM_MOUSEMOVE:
            OnNoteMouseMove(*note);
            return 0;
        case WM_LBUTTONUP:
            OnNoteLButtonUp(*note);
            return 0;
        case WM_CAPTURECHANGED:
            OnNoteCaptureChanged(*note, reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_LBUTTONDBLCLK:
            OnNoteLButtonDblClk(*note, x, y);
            return 0;
        case WM_RBUTTONUP:
            ShowNoteMenu(*note, x, y);
            return 0;
        case WM_COMMAND:
            OnNoteCommand(*note, wParam);
            return 0;
        case WM_TIMER:
            OnNoteTimer(*note, wParam);
            return 0;
        case WM_CLOSE:
            OnNoteClose(*note);
            return 0;
        case WM_DESTROY:
            OnNoteDestroy(*note);
            return 0;
        case WM_NOTE_FILL_MORE:
            OnNoteFillMore(*note);
            return 0;
        case WM_NOTE_ALARM_BOX:
            ShowNoteAlarmBox(window,
                             NoteAlarmBoxText(*note));  // nothing touches note afterwards: it may be gone
            return 0;
        case WM_NCDESTROY:
            ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            OnNoteNcDestroy(note);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

HINSTANCE NoteWindowInstance() {
    return g_instance;
}

NoteChangeNotice NoteWindowChangeNotice() {
    return g_notice;
}

bool RegisterNoteWindowClass(HINSTANCE instance, NoteChangeNotice notice) {
    g_instance = instance;
    g_notice = notice;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // The pin and close glyphs keep to the right edge, the grip and the border to the lower right: a change
    // of size moves them all, so the whole face is painted again, not only what the change uncovered.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = NoteWindowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kNoteWindowClass;
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace dj
