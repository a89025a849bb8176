#pragma once
// Keeps account of the work records handed to the engine window (tasks and API calls) until the engine
// takes them. A window's queued messages vanish with the window, so a record posted or sent just before
// the engine window went would otherwise never be run nor freed, and its poster would wait out its whole
// time-out. The rule: whoever removes a record from this account holds the engine's reference to it.
#include <windows.h>

namespace dj {

// Called for a record that the engine will never run: tells its waiter and drops the engine's reference.
using EngineHandOffDrop = void (*)(void* record);

// Registers the record and posts message (lParam = record) to window, atomically with respect to the
// final drop; false, with the record unregistered again, when the post failed.
bool PostEngineHandOff(HWND window, UINT message, void* record, EngineHandOffDrop drop);
// Registers a record that is about to be sent; false when it could not be registered.
bool RegisterEngineHandOff(void* record, EngineHandOffDrop drop);
// True when the record was still registered (the caller now holds the engine's reference). A sender
// takes its record back only when the message surely never reached the queue.
bool TakeEngineHandOff(void* record);
// Engine thread, when its message loop has ended: drops every record still registered.
void DropEngineHandOffs();

}  // namespace dj
