#include "notewindow/alarm_text.h"

#include <cstdio>

namespace dj {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the run of digits at pos. Values past any field's range saturate, so a huge run fails the range
// test instead of wrapping into it.
long ReadRun(std::string_view text, std::size_t& pos) {
    long value = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        if (value < 1000000) value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return value;
}

bool SkipToDigit(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && !IsDigit(text[pos])) ++pos;
    return pos < text.size();
}

}  // namespace

std::optional<AlarmTime> ParseAlarmText(std::string_view text) {
    std::size_t pos = 0;
    if (!SkipToDigit(text, pos)) return std::nullopt;
    // The year wraps as a 16-bit value does.
    std::uint16_t year = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        year = static_cast<std::uint16_t>(year * 10 + (text[pos] - '0'));
        ++pos;
    }
    if (pos >= text.size()) return std::nullopt;

    long fields[4] = {};  // month, day, hour, minute
    for (int i = 0; i < 4; ++i) {
        if (!SkipToDigit(text, pos)) return std::nullopt;
        fields[i] = ReadRun(text, pos);
        // Every field but the minute must be followed by something; after the minute anything may follow.
        if (i < 3 && pos >= text.size()) return std::nullopt;
    }
    const long month = fields[0], day = fields[1], hour = fields[2], minute = fields[3];
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) return std::nullopt;
    return AlarmTime{year, static_cast<int>(month), static_cast<int>(day), static_cast<int>(hour),
                     static_cast<int>(minute)};
}

bool AlarmDateExists(const AlarmTime& time) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (time.month < 1 || time.month > 12 || time.day < 1) return false;
    const int y = time.year;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int days = kDays[time.month - 1] + (time.month == 2 && leap ? 1 : 0);
    return time.day <= days;
}

std::string FormatAlarmText(const AlarmTime& time) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02dT%02d:%02d", static_cast<int>(time.year), time.month,
                  time.day, time.hour, time.minute);
    return buffer;
}

std::u16string AlarmMenuLabel(std::u16string_view alarm) {
    const std::u16string head = u"闹钟";
    if (alarm.empty()) return head;
    const std::u16string open = u"（";
    const std::u16string close = u"）";
    // Room for the label's text, the terminating zero left out.
    const std::size_t room = kAlarmLabelBufferUnits - 1 - head.size() - open.size() - close.size();
    std::u16string shown(alarm);
    if (shown.size() > room) {
        std::size_t keep = room - 1;  // one unit for the ellipsis
        // Do not split a surrogate pair: drop a trailing high surrogate.
        if (keep > 0 && shown[keep - 1] >= 0xD800 && shown[keep - 1] <= 0xDBFF) --keep;
        shown = shown.substr(0, keep) + u"\u2026";
    }
    return head + open + shown + close;
}

}  // namespace dj
