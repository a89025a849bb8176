#include "platform/process_id.h"

// The C runtime's process id is the system's (GetCurrentProcessId on Windows), and keeps the envelope free
// of <windows.h> so that it also builds natively.
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace dj {

uint32_t CurrentProcessId() {
#ifdef _WIN32
    return static_cast<uint32_t>(_getpid());
#else
    return static_cast<uint32_t>(getpid());
#endif
}

}  // namespace dj
