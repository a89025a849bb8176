#pragma once
// Waiting for something another thread or process makes true. This thread dispatches nothing meanwhile;
// a test whose own windows must keep working waits with PumpMessagesUntil (message_pump.h) instead.
#include <windows.h>

#include <functional>

namespace dj::test {

// Looks at done() every everyMs until it holds or timeoutMs have passed; returns whether it held.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD everyMs = 20);

}  // namespace dj::test
