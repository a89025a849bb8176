#pragma once
// The engine thread's one queue of work handed over by other threads (tasks and API calls). Each record
// queued posts one wake message, and each wake takes one record, so that the work keeps its place among the
// engine's other messages (a close posted before it comes first). Records stay in the queue until the engine
// takes them, so that records queued just before the engine window went are still found, told and freed: a
// window's queued messages vanish with the window. The rule: whoever takes a record out of the queue holds
// the engine's reference to it.
#include <windows.h>

#include <cstddef>

namespace dj {

// Called for a record that the engine will never run: tells its waiter and drops the engine's reference.
using EngineHandOffDrop = void (*)(void* record);

// A wake takes the oldest read queued before any other record, unless 16 reads have passed the oldest
// record already: reads change nothing, so no caller can tell the difference, and a read kept behind a
// queue of saves would wait for work it has no part in.
enum class EngineLane { InOrder, Read };

// Queues the record and posts its wake, message, to window; false, with the record out of the queue again,
// when the wake could not be posted.
bool PostEngineHandOff(HWND window, UINT message, void* record, EngineHandOffDrop drop,
                       EngineLane lane = EngineLane::InOrder);
// Engine thread, on a wake: the record it runs, as the lanes say; null when none is queued (a read took an
// earlier wake's place).
void* TakeNextEngineHandOff();
// Engine thread, when its message loop has ended: drops every record still queued.
void DropEngineHandOffs();
// Any thread: how many records wait in the queue now.
size_t EngineHandOffsQueued();

}  // namespace dj
