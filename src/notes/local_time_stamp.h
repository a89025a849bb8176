#pragma once
// Local time stamps for a note's created and modified fields: "YYYY-MM-DDThh:mm:ss", no zone.
#include <string>

namespace dj {

// The current local time in that form.
std::string LocalTimeStamp();

// The same form from given parts (no range checks: the parts are printed as they are).
std::string FormatTimeStamp(int year, int month, int day, int hour, int minute, int second);

}  // namespace dj
