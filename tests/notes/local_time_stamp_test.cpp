// The local time stamp of created and modified fields.
#include <windows.h>

#include <gtest/gtest.h>

#include "notes/local_time_stamp.h"

namespace dj {
namespace {

TEST(LocalTimeStamp, FormatsPartsWithZeroPadding) {
    EXPECT_EQ(FormatTimeStamp(2024, 1, 5, 9, 3, 1), "2024-01-05T09:03:01");
    EXPECT_EQ(FormatTimeStamp(999, 12, 31, 23, 59, 59), "0999-12-31T23:59:59");
}

TEST(LocalTimeStamp, IsTheCurrentLocalTime) {
    SYSTEMTIME before{}, after{};
    ::GetLocalTime(&before);
    const std::string stamp = LocalTimeStamp();
    ::GetLocalTime(&after);
    ASSERT_EQ(stamp.size(), 19u) << stamp;
    const std::string low = FormatTimeStamp(before.wYear, before.wMonth, before.wDay, before.wHour,
                                            before.wMinute, before.wSecond);
    const std::string high =
        FormatTimeStamp(after.wYear, after.wMonth, after.wDay, after.wHour, after.wMinute, after.wSecond);
    // The fixed-width form orders like the time itself.
    EXPECT_LE(low, stamp);
    EXPECT_GE(high, stamp);
}

}  // namespace
}  // namespace dj
