#pragma once
// The test thread's message loop, run until something happened: the windows a test owns (hosts, web views,
// result windows) only work while their thread dispatches.
#include <windows.h>

#include <functional>

namespace dj::test {

// Dispatches this thread's messages until done() holds or timeoutMs have passed; returns done(). A quit
// message is taken off the queue and dropped: the program's own loop would end there, the test goes on.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs);

// Dispatches this thread's messages for that long.
void PumpMessagesFor(DWORD milliseconds);

}  // namespace dj::test
