/*
 * Waits for a condition by dispatching the calling thread's messages between checks.
 */
#include "support/message_pump.h"

#include <algorithm>

namespace dj::test {

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    // Each wait lasts at most 10 ms, so a condition that changes without any message is still
    // noticed.
    while (!done()) {
        const ULONGLONG now = ::GetTickCount64();
        // One last check counts a condition that came true during the final wait.
        if (now >= end) return done();
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 10)),
                                      QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) continue;
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return true;
}

void PumpMessagesFor(DWORD milliseconds) {
    PumpMessagesUntil([] { return false; }, milliseconds);
}

}  // namespace dj::test
