#pragma once
// The splash's moving bar: a 118-pixel segment with a 36-pixel bright part near its front that crosses the
// track once every 1450 ms, clipped to the track (x = 30 .. width - 30).
#include <cstdint>

namespace dj {

inline constexpr unsigned kSplashCycleMs = 1450;

struct SplashSpan {
    int from = 0;
    int to = 0;
    bool Empty() const { return from >= to; }
    bool operator==(const SplashSpan&) const = default;
};

struct SplashBar {
    SplashSpan bar;   // accent colour
    SplashSpan head;  // bright head, drawn over the bar (only when the bar is not empty)
};

SplashBar SplashBarAt(std::uint64_t tickMs, int width);

}  // namespace dj
