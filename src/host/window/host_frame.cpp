#include "host/window/host_frame.h"

#include "platform/ascii_case.h"

#include <cmath>

#include "platform/dpi_scale.h"

namespace dj {

int HostRingWidth(int dpi) {
    return ScaleToDpi(kHostRingWidth, dpi);
}

HostSize HostScaledSize(HostSize at96, int dpi) {
    return {ScaleToDpi(at96.width, dpi), ScaleToDpi(at96.height, dpi)};
}

HostHit HostHitTest(int x, int y, int right, int bottom, bool maximized, int dpi) {
    if (maximized) return kHitClient;
    const int ring = HostRingWidth(dpi);
    const bool top = y < ring;
    const bool lower = y >= bottom - ring;
    const bool left = x < ring;
    const bool rightEdge = x >= right - ring;
    if (top && left) return kHitTopLeft;
    if (top && rightEdge) return kHitTopRight;
    if (lower && left) return kHitBottomLeft;
    if (lower && rightEdge) return kHitBottomRight;
    if (left) return kHitLeft;
    if (rightEdge) return kHitRight;
    if (top) return kHitTop;
    if (lower) return kHitBottom;
    return kHitClient;
}

HostRect WebViewRect(int clientWidth, int clientHeight, bool maximized, int dpi) {
    HostRect rect{0, 0, clientWidth, clientHeight};
    if (!maximized) {
        const int ring = HostRingWidth(dpi);
        rect.left += ring;
        rect.top += ring;
        rect.right -= ring;
        rect.bottom -= ring;
    }
    return rect;
}

std::optional<std::uint32_t> ThemeColorOf(std::wstring_view message) {
    constexpr std::wstring_view kPrefix = L"__theme:";
    if (message.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    return message == L"__theme:light" ? kHostLightTheme : kHostDarkTheme;
}

BorderCommand BorderCommandOf(std::wstring_view message) {
    constexpr std::wstring_view kPrefix = L"__border:";
    BorderCommand command;
    if (message.substr(0, kPrefix.size()) != kPrefix) return command;
    const std::wstring_view rest = message.substr(kPrefix.size());
    if (rest == L"reset") {
        command.kind = BorderCommand::Reset;
        return command;
    }
    if (rest.size() != 6) return command;
    int channel[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        const int high = HexDigitValue(rest[2 * i]);
        const int low = HexDigitValue(rest[2 * i + 1]);
        if (high < 0 || low < 0) return command;
        channel[i] = high * 16 + low;
    }
    command.kind = BorderCommand::Color;
    command.color = static_cast<std::uint32_t>(channel[0]) | (static_cast<std::uint32_t>(channel[1]) << 8) |
                    (static_cast<std::uint32_t>(channel[2]) << 16);
    return command;
}

int ZoomPermilleOf(double zoom) {
    // Clamped as a double first: a factor out of any range (or not a number) must not overflow the cast.
    const double value = zoom * 1000.0 + 0.5;
    if (!(value >= 250.0)) return 250;
    if (value > 5000.0) return 5000;
    return static_cast<int>(std::trunc(value));
}

int ClampZoomPermille(std::uint32_t stored) {
    if (stored < 250) return 250;
    if (stored > 5000) return 5000;
    return static_cast<int>(stored);
}

}  // namespace dj
