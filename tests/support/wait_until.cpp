#include "support/wait_until.h"

#include <algorithm>

namespace dj::test {

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD everyMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (done()) return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return false;
        ::Sleep(static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, everyMs)));
    }
}

}  // namespace dj::test
