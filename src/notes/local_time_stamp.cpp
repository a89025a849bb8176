#include "notes/local_time_stamp.h"

#include <windows.h>

namespace dj {

std::string LocalTimeStamp() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return FormatTimeStamp(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
}

}  // namespace dj
