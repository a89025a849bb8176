#include "engine/tray_icon.h"

#include <cwchar>

#include "engine/engine_host_link.h"
#include "engine/engine_messages.h"
#include "engine/native_engine.h"
#include "engine/new_note.h"
#include "engine/show_notes.h"
#include "platform/gdi_scopes.h"
#include "platform/menu_tracking.h"

namespace dj {

namespace {
class TrayIconOwner {
  public:
    explicit TrayIconOwner(TrayIcon icon) : icon_(icon) {}
    ~TrayIconOwner() {
        // The shell keeps its own copy of the picture once the icon is added.
        if (icon_.fromResource && icon_.icon) ::DestroyIcon(icon_.icon);
    }
    TrayIconOwner(const TrayIconOwner&) = delete;
    TrayIconOwner& operator=(const TrayIconOwner&) = delete;
    HICON Get() const { return icon_.icon; }

  private:
    TrayIcon icon_;
};

void ShowTrayMenu() {
    HWND engineWindow = TheNativeEngine().engineWindow.load();
    UniqueMenu menu(CreateTrayMenu());
    if (!menu.Get()) return;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    ::SetForegroundWindow(engineWindow);
    const UINT chosen = TrackMenuForCommand(menu.Get(), cursor, engineWindow);
    RunTrayMenuCommand(chosen);
}
}  // namespace

TrayIcon LoadTrayIcon() {
    TrayIcon result;
    result.icon =
        static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kTrayIconResourceId),
                                        IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    result.fromResource = result.icon != nullptr;
    if (!result.icon) result.icon = ::LoadIconW(nullptr, IDI_APPLICATION);
    return result;
}

NOTIFYICONDATAW BuildTrayIconData(HWND engineWindow, HICON icon) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = engineWindow;
    data.uID = kEngineTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_ENGINE_TRAY;
    data.hIcon = icon;
    ::wcsncpy(data.szTip, kTrayIconTip, std::size(data.szTip) - 1);
    return data;
}

void InstallTrayIcon() {
    TrayIconOwner icon(LoadTrayIcon());
    NativeEngine& engine = TheNativeEngine();
    HWND window = engine.engineWindow.load();
    if (!window) return;
    NOTIFYICONDATAW data = BuildTrayIconData(window, icon.Get());
    if (engine.trayIconAdded) {
        ::Shell_NotifyIconW(NIM_MODIFY, &data);
    } else {
        engine.trayIconAdded = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    }
}

HMENU CreateTrayMenu() {
    HMENU menu = ::CreatePopupMenu();
    if (!menu) return nullptr;
    ::AppendMenuW(menu, MF_STRING, kTrayNewNote, L"新建便笺(&N)");
    ::AppendMenuW(menu, MF_STRING, kTrayOpenManager, L"打开管理器(&M)");
    ::AppendMenuW(menu, MF_STRING, kTrayShowAllNotes, L"显示所有便笺(&S)");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, kTrayExit, L"退出(&X)");
    return menu;
}

void RunTrayMenuCommand(UINT id) {
    switch (id) {
        case kTrayNewNote:
            NewNoteToTypeIn(nullptr);
            break;
        case kTrayOpenManager:
            ShowManager();
            break;
        case kTrayShowAllNotes:
            ShowAllNotes();
            break;
        case kTrayExit:
            if (HWND manager = EngineManagerWindow(); manager && ::IsWindow(manager))
                ::PostMessageW(manager, kHostExitMessage, 0, 0);
            break;
        default:
            break;
    }
}

void HandleTrayMessage(LPARAM lParam) {
    const UINT mouse = LOWORD(static_cast<DWORD>(lParam));
    // Right button released on the icon, or the keyboard's context-menu request.
    if (mouse == WM_RBUTTONUP || mouse == WM_CONTEXTMENU) {
        ShowTrayMenu();
    } else if (mouse == WM_LBUTTONDBLCLK) {
        ShowManager();
    }
}

}  // namespace dj
