#pragma once
// The three values the web tool host and the engine share: the manager window with the event sink (written
// together by the host when its main window exists, cleared together when its message loop ends) and the
// shutdown hook (written by the engine, called by the host's final close). Each is published as a whole
// value, so a reader never sees a window from one publication and a sink from another.
#include <windows.h>

#include <string_view>

namespace dj {

// Delivers one event (UTF-16 JSON text) to the manager page; callable from any thread.
using EngineEventSink = bool (*)(void* context, const wchar_t* json);
using EngineShutdownHook = void (*)();

struct EngineHostLink {
    HWND managerWindow = nullptr;
    EngineEventSink sink = nullptr;
    void* sinkContext = nullptr;
};

// Host side.
void PublishEngineHostLink(const EngineHostLink& link);
void ClearEngineHostLink();
EngineShutdownHook CurrentEngineShutdownHook();

// Engine side.
EngineHostLink CurrentEngineHostLink();
HWND EngineManagerWindow();
void SetEngineShutdownHook(EngineShutdownHook hook);

// Hands an event (UTF-8 JSON text) to the page through the sink; false when no sink is registered or the
// sink refused it. Engine thread.
bool PushEngineEvent(std::string_view jsonUtf8);

}  // namespace dj
