#pragma once
// The notification-area icon of the engine and its four-item menu. Engine thread.
#include <windows.h>
#include <shellapi.h>

namespace dj {

inline constexpr UINT kEngineTrayIconId = 1;
inline constexpr int kTrayIconResourceId = 101;
inline constexpr wchar_t kTrayIconTip[] = L"Deskjotter / 便笺";
// The host's exit request (its WM_HOST_EXIT): the host closes, and its shutdown stops the engine.
inline constexpr UINT kHostExitMessage = WM_APP + 7;

enum TrayMenuCommand : UINT {
    kTrayNewNote = 1,
    kTrayOpenManager = 2,
    kTrayShowAllNotes = 3,
    kTrayExit = 4,
};

// Icon resource 101 of the executable at 32 x 32, or the system's application icon when it has none. The
// caller destroys a loaded icon (fromResource) but never the shared system one.
struct TrayIcon {
    HICON icon = nullptr;
    bool fromResource = false;
};
TrayIcon LoadTrayIcon();

// The icon's data for the engine window: id 1, callback WM_ENGINE_TRAY, icon and tip.
NOTIFYICONDATAW BuildTrayIconData(HWND engineWindow, HICON icon);

// Adds the icon, or refreshes it when it was added before; records whether it is there.
void InstallTrayIcon();

// The menu: "新建便笺(&N)", "打开管理器(&M)", "显示所有便笺(&S)", a separator, "退出(&X)". Caller destroys
// it.
HMENU CreateTrayMenu();
// What a chosen menu item does; 0 (dismissed) and unknown ids do nothing.
void RunTrayMenuCommand(UINT id);
// WM_ENGINE_TRAY: the menu on a right click (or the keyboard's context menu), the manager on a double click.
void HandleTrayMessage(LPARAM lParam);

}  // namespace dj
