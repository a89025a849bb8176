// The splash's moving bar: where the bar and its head stand on the track at a given moment.
#include <gtest/gtest.h>

#include "host/splash/splash_bar.h"

namespace dj {
namespace {

TEST(HostSplash, BarCrossesTheTrack) {
    const int width = 440;  // track 30 .. 410, cycle 1450 ms, p = t * 498 / 1450
    struct Case {
        unsigned long long tick;
        SplashSpan bar;
        SplashSpan head;
    } cases[] = {
        {0, {30, 30}, {}},                     // p 0: nothing yet
        {100, {30, 64}, {30, 23}},             // p 34: the bar grows in, the head not yet
        {200, {30, 98}, {30, 57}},             // p 68
        {725, {161, 279}, {202, 238}},         // p 249: whole bar and head inside the track
        {1300, {358, 410}, {399, 410}},        // p 446: clipped at the right end
        {1449, {409, 410}, {450, 410}},        // p 497: one column left, the head gone
        {1450 + 725, {161, 279}, {202, 238}},  // the next cycle starts again
    };
    for (const Case& c : cases) {
        const SplashBar bar = SplashBarAt(c.tick, width);
        EXPECT_EQ(bar.bar, c.bar) << c.tick;
        if (!c.bar.Empty()) {
            EXPECT_EQ(bar.head, c.head) << c.tick;
        }
    }
}

}  // namespace
}  // namespace dj
