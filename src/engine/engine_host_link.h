#pragma once
// The values the web tool host and the engine share: the manager window with the event sink (written
// together by the host when its main window exists, cleared together when its message loop ends), the
// shutdown hook (written by the engine, called by the host's final close) and the manager window's
// visibility until the host first shows it. Each is published as a whole value, so a reader never sees a
// window from one publication and a sink from another.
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
    // The host shows the window itself once its page has painted (its reveal). Until then the engine, which
    // may be up first, does not show or hide it: its wish is kept for the reveal.
    bool revealPending = false;
};

// What is wanted of the manager window before its reveal.
enum class ManagerWish { None, Show, Hide };

// Host side.
void PublishEngineHostLink(const EngineHostLink& link);
void ClearEngineHostLink();
EngineShutdownHook CurrentEngineShutdownHook();
// The reveal: from now on wishes are applied by whoever makes them; returns the wish kept until now (None
// when nobody asked). UI thread.
ManagerWish MarkManagerRevealed();

// Engine side.
EngineHostLink CurrentEngineHostLink();
HWND EngineManagerWindow();
void SetEngineShutdownHook(EngineShutdownHook hook);
// The start rule's wish ("with notes the manager hides, on a first run it shows"). Once a request has come
// (before the reveal or after it) the user's wish stays and false is returned. Otherwise, while the reveal
// is pending, it is kept for the reveal and false is returned; after the reveal, or for a window without
// one, true: the caller shows or hides it now.
bool SettleManagerVisibility(ManagerWish wish);
// A request to show or hide (tray, hotkey, a second start): the same, but it replaces any kept wish.
bool RequestManagerVisibility(ManagerWish wish);
// True while the reveal is pending; *kept gets the wish kept so far.
bool ManagerRevealPending(ManagerWish* kept);

// Hands an event (UTF-8 JSON text) to the page through the sink; false when no sink is registered or the
// sink refused it. Engine thread.
bool PushEngineEvent(std::string_view jsonUtf8);

}  // namespace dj
