#include "engine/hotkeys.h"

#include "engine/engine_state.h"
#include "engine/native_engine.h"
#include "engine/new_note.h"
#include "engine/show_notes.h"
#include "platform/clipboard_text.h"

namespace dj {

namespace {
struct HotkeyRow {
    int id;
    UINT key;
    // Pointer to the state member that reports this row's result.
    bool EngineState::*flag;
};

// Virtual-key codes of letters equal their capital ASCII codes: 0x4E is N.
constexpr HotkeyRow kHotkeyTable[] = {
    {kHotkeyNewNote, 0x4E, &EngineState::hotkeyNew},
    {kHotkeyManager, 0x4D, &EngineState::hotkeyManager},
    {kHotkeyPaste, 0x56, &EngineState::hotkeyPaste},
};

}  // namespace

void RegisterEngineHotkeys() {
    NativeEngine& engine = TheNativeEngine();
    EngineState& state = TheEngineState();
    HWND window = engine.engineWindow.load();
    for (const HotkeyRow& row : kHotkeyTable) {
        // Cleared first, so a missing window or a refused registration leaves it false.
        state.*row.flag = false;
        if (!window) continue;
        auto entry = engine.hotkeys.find(row.id);
        if (entry != engine.hotkeys.end() && entry->second) {
            ::UnregisterHotKey(window, row.id);
            entry->second = false;
        }
        // Windows accepts this only on the thread that created the window.
        if (::RegisterHotKey(window, row.id, kHotkeyModifiers, row.key)) {
            engine.hotkeys[row.id] = true;
            state.*row.flag = true;
        }
    }
}

void HandleEngineHotkey(WPARAM id) {
    switch (static_cast<int>(id)) {
        case kHotkeyNewNote:
            NewNoteToTypeIn(nullptr);
            break;
        case kHotkeyManager:
            ToggleManagerWindow();
            break;
        case kHotkeyPaste: {
            const std::wstring text = ReadClipboardText(nullptr).value_or(std::wstring());
            if (!text.empty()) NewNoteToTypeIn(text.c_str());
            break;
        }
        default:
            break;
    }
}

}  // namespace dj
