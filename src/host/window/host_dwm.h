#pragma once
// The Desktop Window Manager attributes the host sets. Under Wine these calls are stubs that answer
// success; the host calls them and never depends on their effect.
#include <windows.h>

namespace dj {

inline constexpr DWORD kDwmNcRenderingPolicy = 2;  // DWMWA_NCRENDERING_POLICY
inline constexpr DWORD kDwmTransitionsForceDisabled = 3;
inline constexpr DWORD kDwmCloak = 13;
inline constexpr DWORD kDwmCloaked = 14;
inline constexpr DWORD kDwmUseImmersiveDarkMode = 20;
inline constexpr DWORD kDwmWindowCornerPreference = 33;
inline constexpr DWORD kDwmBorderColor = 34;
inline constexpr DWORD kDwmCornerRound = 2;                // DWMWCP_ROUND
inline constexpr DWORD kDwmNcRenderingUseWindowStyle = 0;  // DWMNCRP_USEWINDOWSTYLE
inline constexpr DWORD kDwmNcRenderingDisabled = 1;        // DWMNCRP_DISABLED

// One 4-byte attribute; true when the call succeeded.
bool SetDwmAttribute(HWND window, DWORD attribute, DWORD value);
// Cloaks the window and tells whether it really is cloaked now (read back, so that a manager that accepts
// the attribute without acting on it does not leave a shown, visible window behind).
bool CloakWindow(HWND window);
void ExtendFrameByOnePixel(HWND window);
void FlushDwm();

}  // namespace dj
