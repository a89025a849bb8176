#include "host/splash/splash_bar.h"

#include <algorithm>

namespace dj {

SplashBar SplashBarAt(std::uint64_t tickMs, int width) {
    // Unsigned arithmetic as the position is defined; the width of a created splash is small and positive.
    const unsigned span = static_cast<unsigned>(std::max(width, 0)) + 58u;
    const long long p = static_cast<long long>((tickMs % kSplashCycleMs) * span / kSplashCycleMs);
    const long long trackLeft = 30;
    const long long trackRight = static_cast<long long>(width) - 30;
    SplashBar out;
    out.bar = {static_cast<int>(std::max(trackLeft, p - 88)), static_cast<int>(std::min(trackRight, p + 30))};
    if (!out.bar.Empty())
        out.head = {static_cast<int>(std::max(trackLeft, p - 47)),
                    static_cast<int>(std::min(trackRight, p - 11))};
    return out;
}

}  // namespace dj
