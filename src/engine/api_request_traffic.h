#pragma once
// How busy the local API keeps the engine thread: the requests handed over whose command has not begun, and
// when the last one was handed over. The hand-over writes it from the server's threads; work on the engine
// thread that can wait (opening windows) reads it to let requests go first.
#include <windows.h>

namespace dj {

// A request is about to be posted to the engine thread.
void CountApiRequestHandedOver();
// A counted request's command begins, or it will never run (its sender stopped waiting); once per request.
void CountApiRequestTaken();

int EngineApiRequestsWaiting();
// GetTickCount64 when the last request was handed over (0: none yet).
ULONGLONG EngineApiLastRequestTick();

}  // namespace dj
