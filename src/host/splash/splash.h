#pragma once
// The splash part of the web tool host: the splash window, with icon, title, "正在启动，请稍候…" and a
// moving bar, shown while the main window waits for the page's first frame. It works on the ToolHost it
// was created with.
#include <windows.h>

#include "host/window/window.h"

namespace dj {

// At 100%; the splash takes the main window's scale.
inline constexpr int kSplashWidth = 440;
inline constexpr int kSplashHeight = 196;
inline constexpr UINT_PTR kSplashTimerId = 1;
inline constexpr UINT kSplashTimerMs = 30;

// Colours (COLORREF).
inline constexpr COLORREF kSplashBackground = 0x1E1917;  // #17191E
inline constexpr COLORREF kSplashAccent = 0xFF8D4C;      // #4C8DFF
inline constexpr COLORREF kSplashTitleText = 0xFBF7F5;   // #F5F7FB
inline constexpr COLORREF kSplashStatusText = 0xBFB0A6;  // #A6B0BF
inline constexpr COLORREF kSplashTrack = 0x38302C;       // #2C3038
inline constexpr COLORREF kSplashHead = 0xFFC09C;        // #9CC0FF
inline constexpr COLORREF kSplashBorder = 0x3F3530;

// Registers "<main class>.Splash"; on failure the host's splash class name stays empty (no splash).
void RegisterSplashClass(ToolHost& host);
// Creates and shows the splash centred on the main window, when the class exists and none is showing.
void CreateSplashWindow(ToolHost& host);
// Destroys the splash if there is one.
void DestroySplashWindow(ToolHost& host);
// Paints the whole splash for a tick count (ms): WM_PAINT and WM_PRINTCLIENT.
void PaintSplash(const ToolHost& host, HDC dc, const RECT& client, ULONGLONG tickMs);

}  // namespace dj
