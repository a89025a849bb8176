#pragma once
// The main window's frame rules: the resize ring (6 pixels at 100%, scaled with the window's DPI), the web
// view's place inside it, the theme and border messages of the page, the stored zoom. Pure arithmetic, also
// built natively.
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/window/host_placement.h"

namespace dj {

inline constexpr int kHostRingWidth = 6;
inline constexpr std::uint32_t kHostDarkTheme = 0x181514;   // #141518 as COLORREF
inline constexpr std::uint32_t kHostLightTheme = 0xF9F5F3;  // #F3F5F9 as COLORREF

// Hit-test codes, with the values of the platform's HT constants.
enum HostHit : int {
    kHitClient = 1,
    kHitLeft = 10,
    kHitRight = 11,
    kHitTop = 12,
    kHitTopLeft = 13,
    kHitTopRight = 14,
    kHitBottom = 15,
    kHitBottomLeft = 16,
    kHitBottomRight = 17,
};

// The ring's width in pixels of a window at dpi.
int HostRingWidth(int dpi);
// The smallest size the window may take at dpi: the configured one (96-dpi units) scaled.
HostSize HostScaledSize(HostSize at96, int dpi);

// Where a client point (x, y) of a client area right x bottom falls in a window at dpi; maximised: the
// client everywhere.
HostHit HostHitTest(int x, int y, int right, int bottom, bool maximized, int dpi);

// The web view's rectangle in a client area at dpi: the ring left free unless maximised.
HostRect WebViewRect(int clientWidth, int clientHeight, bool maximized, int dpi);

// "__theme:light" exactly is light; any other "__theme:" text is dark; nullopt for other texts.
std::optional<std::uint32_t> ThemeColorOf(std::wstring_view message);

// A "__border:" message: reset, a colour of six hex digits (RRGGBB, given back as COLORREF), or nothing.
struct BorderCommand {
    enum Kind { Ignore, Reset, Color } kind = Ignore;
    std::uint32_t color = 0;
};
BorderCommand BorderCommandOf(std::wstring_view message);

// The zoom factor is the user's own: the web view multiplies it by the window's scale when it renders, so a
// page at 125% on a monitor at 200% renders at 250%, and "ZoomPermille" keeps 1250 wherever it is.
// A zoom factor as stored: zoom x 1000 + 0.5, truncated, kept in [250, 5000].
int ZoomPermilleOf(double zoom);
// A stored value taken back into [250, 5000].
int ClampZoomPermille(std::uint32_t stored);

}  // namespace dj
