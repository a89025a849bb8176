#pragma once
// The three global hotkeys, registered on the engine window: Ctrl+Alt+N new note, Ctrl+Alt+M show or hide
// the manager, Ctrl+Alt+V new note from the clipboard's text. Engine thread.
#include <windows.h>

#include <string>

namespace dj {

inline constexpr int kHotkeyNewNote = 3329;                      // Ctrl+Alt+N
inline constexpr int kHotkeyManager = 3330;                      // Ctrl+Alt+M
inline constexpr int kHotkeyPaste = 3331;                        // Ctrl+Alt+V
inline constexpr UINT kHotkeyModifiers = MOD_CONTROL | MOD_ALT;  // no MOD_NOREPEAT: a held key repeats

// Registers (again) each hotkey and records in the engine state whether it is ours. A combination that
// another program holds stays unregistered, silently; the manager page shows the flags.
void RegisterEngineHotkeys();

// WM_HOTKEY: new note, toggle the manager, or a note from the clipboard; other ids are ignored.
void HandleEngineHotkey(WPARAM id);

}  // namespace dj
