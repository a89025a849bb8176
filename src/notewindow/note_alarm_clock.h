#pragma once
// Alarm times against the local clock. Local times are compared as they are (no time-zone conversion),
// through the calendar conversion, which refuses dates that do not exist.
#include <windows.h>

#include <string_view>

#include "notewindow/alarm_text.h"

namespace dj {

// now plus minutes; false when the calendar refuses a conversion.
bool AlarmTimeAfterMinutes(const SYSTEMTIME& now, int minutes, AlarmTime& out);
// 09:00 of the day after now's date; false when the calendar refuses a conversion.
bool AlarmTimeTomorrowMorning(const SYSTEMTIME& now, AlarmTime& out);

enum class AlarmState {
    None,        // no alarm
    Unreadable,  // the text is not an alarm time: dropped
    Pending,     // not yet due, or a date that does not exist (never due)
    Due,
};
AlarmState EvaluateAlarm(std::string_view alarm, const SYSTEMTIME& now);

}  // namespace dj
