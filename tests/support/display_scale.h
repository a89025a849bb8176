#pragma once
// The display's scale as a test sees it. Wine has one scale for every monitor, the prefix's LogPixels;
// scripts/test-at-scales.sh runs a test program at several, each in a prefix of its own, and tells each run
// the scale it set (DJ_EXPECT_DPI).
#include <windows.h>

#include <cstdlib>

namespace dj::test {

// The design's 96-dpi sizes at a scale, by the system's own rounding (MulDiv), so that the expectations do
// not come from the arithmetic they check.
struct DisplayScale {
    int dpi = 96;
    int Px(int at96) const { return ::MulDiv(at96, dpi, 96); }
};

inline DisplayScale SystemScale() {
    return DisplayScale{static_cast<int>(::GetDpiForSystem())};
}

// The scale the run was set up for; 0 when it was not told one. A prefix that did not take the setting
// would otherwise pass at 96 dpi every time.
inline int ScaleOfTheRun() {
    const char* wanted = std::getenv("DJ_EXPECT_DPI");
    return wanted ? std::atoi(wanted) : 0;
}

}  // namespace dj::test
