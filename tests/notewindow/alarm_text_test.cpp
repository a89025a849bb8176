// Reading and writing alarm texts, and the alarm submenu's label.
#include "notewindow/alarm_text.h"

#include <gtest/gtest.h>

namespace dj {
namespace {

TEST(AlarmText, Parse) {
    const AlarmTime march1st{2025, 3, 1, 9, 30};
    struct Case {
        const char* text;
        std::optional<AlarmTime> time;
    } cases[] = {
        // The three equivalent forms.
        {"2025-03-01T09:30", march1st},
        {"2025/3/1 9:30", march1st},
        {"2025年3月1日 9点30", march1st},
        {"  alarm at 2025.03.01 09h30 sharp", march1st},  // leading and trailing text
        {"2025-03-01T09:30:59", march1st},                // seconds are ignored
        // A date alone, or a text that ends after a field, fails.
        {"2025-03-01", std::nullopt},
        {"2025-03-01T09", std::nullopt},
        {"2025-03-01T", std::nullopt},
        {"2025", std::nullopt},
        {"", std::nullopt},
        {"no digits", std::nullopt},
        // Ranges.
        {"2025-00-01T09:30", std::nullopt},
        {"2025-13-01T09:30", std::nullopt},
        {"2025-12-01T09:30", AlarmTime{2025, 12, 1, 9, 30}},
        {"2025-01-00T09:30", std::nullopt},
        {"2025-01-32T09:30", std::nullopt},
        {"2025-02-31T09:30", AlarmTime{2025, 2, 31, 9, 30}},  // a day that does not exist still reads
        {"2025-01-01T24:00", std::nullopt},
        {"2025-01-01T23:59", AlarmTime{2025, 1, 1, 23, 59}},
        {"2025-01-01T00:00", AlarmTime{2025, 1, 1, 0, 0}},
        {"2025-01-01T00:60", std::nullopt},
        {"2025-99999999999999-01T00:00", std::nullopt},  // a huge field does not wrap into range
        // The year has no range test and wraps as a 16-bit value.
        {"0-1-1 0:0", AlarmTime{0, 1, 1, 0, 0}},
        {"70000-1-1 0:0", AlarmTime{4464, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseAlarmText(c.text), c.time);
    }
}

TEST(AlarmText, DatesThatExist) {
    struct Case {
        int year, month, day;
        bool exists;
    } cases[] = {
        {2025, 1, 31, true},  {2025, 4, 30, true},  {2025, 4, 31, false}, {2025, 2, 28, true},
        {2025, 2, 29, false}, {2024, 2, 29, true},  {2000, 2, 29, true},  {1900, 2, 29, false},
        {2100, 2, 29, false}, {2025, 2, 30, false}, {2025, 12, 31, true}, {2025, 13, 1, false},
        {2025, 6, 0, false},
    };
    for (const Case& c : cases) {
        const AlarmTime t{static_cast<std::uint16_t>(c.year), c.month, c.day, 0, 0};
        EXPECT_EQ(AlarmDateExists(t), c.exists) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(AlarmText, FormatIsWhatTheWindowStores) {
    EXPECT_EQ(FormatAlarmText({2025, 3, 1, 9, 5}), "2025-03-01T09:05");
    EXPECT_EQ(FormatAlarmText({99, 12, 31, 23, 59}), "0099-12-31T23:59");
    EXPECT_EQ(ParseAlarmText(FormatAlarmText({2031, 7, 4, 18, 45})), (AlarmTime{2031, 7, 4, 18, 45}));
}

TEST(AlarmText, MenuLabel) {
    EXPECT_EQ(AlarmMenuLabel(u""), u"闹钟");
    EXPECT_EQ(AlarmMenuLabel(u"2025-03-01T09:30"), u"闹钟（2025-03-01T09:30）");
    // A long alarm text from a file or the API is cut to the 128-unit buffer, zero included.
    const std::u16string label = AlarmMenuLabel(std::u16string(500, u'9'));
    EXPECT_EQ(label.size(), kAlarmLabelBufferUnits - 1);
    EXPECT_EQ(label.substr(0, 3), u"闹钟（");
    EXPECT_EQ(label.substr(label.size() - 2), u"\u2026）");
    // Exactly fitting text is kept whole.
    const std::u16string fits(127 - 4, u'x');
    EXPECT_EQ(AlarmMenuLabel(fits), u"闹钟（" + fits + u"）");
    // A surrogate pair at the cut is dropped whole, never split.
    std::u16string pairs;
    for (int i = 0; i < 100; ++i) pairs += u"\U0001F600";
    const std::u16string cut = AlarmMenuLabel(pairs);
    EXPECT_LE(cut.size(), kAlarmLabelBufferUnits - 1);
    const char16_t beforeEllipsis = cut[cut.size() - 3];
    EXPECT_TRUE(beforeEllipsis >= 0xDC00 && beforeEllipsis <= 0xDFFF) << "ends on a whole pair";
}

}  // namespace
}  // namespace dj
