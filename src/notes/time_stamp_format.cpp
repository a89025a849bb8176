#include <cstdio>

#include "notes/local_time_stamp.h"

namespace dj {

std::string FormatTimeStamp(int year, int month, int day, int hour, int minute, int second) {
    char text[96];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour,
                                minute, second);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

}  // namespace dj
