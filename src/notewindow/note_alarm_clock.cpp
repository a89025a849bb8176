#include "notewindow/note_alarm_clock.h"

namespace dj {
namespace {

inline constexpr ULONGLONG kTicksPerMinute = 600000000ULL;  // 100-ns units
inline constexpr ULONGLONG kTicksPerDay = 864000000000ULL;

bool ToTicks(const SYSTEMTIME& time, ULONGLONG& ticks) {
    FILETIME ft;
    if (!::SystemTimeToFileTime(&time, &ft)) return false;
    ticks = (ULONGLONG{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
    return true;
}

bool FromTicks(ULONGLONG ticks, AlarmTime& out) {
    FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME time;
    if (!::FileTimeToSystemTime(&ft, &time)) return false;
    out = AlarmTime{time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute};
    return true;
}

}  // namespace

bool AlarmTimeAfterMinutes(const SYSTEMTIME& now, int minutes, AlarmTime& out) {
    ULONGLONG ticks;
    if (!ToTicks(now, ticks)) return false;
    return FromTicks(ticks + static_cast<ULONGLONG>(minutes) * kTicksPerMinute, out);
}

bool AlarmTimeTomorrowMorning(const SYSTEMTIME& now, AlarmTime& out) {
    SYSTEMTIME nine = now;
    nine.wHour = 9;
    nine.wMinute = 0;
    nine.wSecond = 0;
    nine.wMilliseconds = 0;
    ULONGLONG ticks;
    if (!ToTicks(nine, ticks)) return false;
    return FromTicks(ticks + kTicksPerDay, out);
}

AlarmState EvaluateAlarm(std::string_view alarm, const SYSTEMTIME& now) {
    if (alarm.empty()) return AlarmState::None;
    const std::optional<AlarmTime> at = ParseAlarmText(alarm);
    if (!at) return AlarmState::Unreadable;
    if (!AlarmDateExists(*at)) return AlarmState::Pending;  // never due
    SYSTEMTIME due{};
    due.wYear = at->year;
    due.wMonth = static_cast<WORD>(at->month);
    due.wDay = static_cast<WORD>(at->day);
    due.wHour = static_cast<WORD>(at->hour);
    due.wMinute = static_cast<WORD>(at->minute);
    ULONGLONG nowTicks, dueTicks;
    if (!ToTicks(now, nowTicks) || !ToTicks(due, dueTicks)) return AlarmState::Pending;
    return nowTicks < dueTicks ? AlarmState::Pending : AlarmState::Due;
}

}  // namespace dj
