#pragma once
// The engine window's own messages and the two events the engine pushes to the manager page.
#include <windows.h>

namespace dj {

// Note windows -> engine, posted after every save, close and trash (wParam 0, lParam 0).
inline constexpr UINT WM_ENGINE_CHANGED = WM_APP + 1;
// Any thread -> engine, posted (wParam 0, lParam 0): each wakes the engine for one record of the hand-over
// queue (engine_handoff.h).
inline constexpr UINT WM_ENGINE_RUN_TASK = WM_APP + 0x110;
// Shell -> engine: the tray icon's callback message (wParam icon id, mouse message in lParam's low word).
inline constexpr UINT WM_ENGINE_TRAY = WM_APP + 0x111;

inline constexpr char kEngineChangedEvent[] = "{\"type\":\"deskjotter\",\"event\":\"changed\"}";
inline constexpr char kEngineShowEvent[] = "{\"type\":\"deskjotter\",\"event\":\"show\"}";

}  // namespace dj
