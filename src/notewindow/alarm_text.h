#pragma once
// Alarm texts of a note. The window writes "YYYY-MM-DDThh:mm"; commands and files may carry any text, so
// the reader is lenient: five runs of digits in order, whatever separates them ("2025/3/1 9:30" and
// "2025年3月1日 9点30" read like "2025-03-01T09:30").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dj {

struct AlarmTime {
    std::uint16_t year = 0;  // no range test: a 16-bit value, as the calendar calls take it
    int month = 0;           // 1..12
    int day = 0;             // 1..31 (whether the date exists is the calendar's question)
    int hour = 0;            // 0..23
    int minute = 0;          // 0..59
    bool operator==(const AlarmTime&) const = default;
};

std::optional<AlarmTime> ParseAlarmText(std::string_view text);

// Whether the day exists in the proleptic Gregorian calendar (the 29th of February only in leap years).
// Checked apart from the platform's calendar conversion, which under Wine takes any 29th of February.
bool AlarmDateExists(const AlarmTime& time);

// "%04d-%02d-%02dT%02d:%02d": what the note window stores when it sets an alarm.
std::string FormatAlarmText(const AlarmTime& time);

// The caption menu's alarm submenu label: "闹钟", or "闹钟（" + alarm + "）". Composed for a buffer of 128
// UTF-16 units: a longer alarm text is cut (never inside a surrogate pair) and ends with "…".
inline constexpr std::size_t kAlarmLabelBufferUnits = 128;
std::u16string AlarmMenuLabel(std::u16string_view alarm);

}  // namespace dj
