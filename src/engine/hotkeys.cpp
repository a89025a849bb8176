#include "engine/hotkeys.h"

#include "engine/engine_state.h"
#include "engine/native_engine.h"
#include "engine/new_note.h"
#include "engine/show_notes.h"

namespace dj {

namespace {
struct HotkeyRow {
    int id;
    UINT key;
    bool EngineState::*flag;
};

constexpr HotkeyRow kHotkeyTable[] = {
    {kHotkeyNewNote, 0x4E, &EngineState::hotkeyNew},
    {kHotkeyManager, 0x4D, &EngineState::hotkeyManager},
    {kHotkeyPaste, 0x56, &EngineState::hotkeyPaste},
};

// Unlocks the clipboard's global memory on every way out.
class GlobalLockScope {
public:
    explicit GlobalLockScope(HANDLE memory) : memory_(memory), data_(memory ? ::GlobalLock(memory) : nullptr) {}
    ~GlobalLockScope() {
        if (data_) ::GlobalUnlock(memory_);
    }
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;
    const void* Data() const { return data_; }

private:
    HANDLE memory_;
    void* data_;
};

class ClipboardScope {
public:
    ClipboardScope() : open_(::OpenClipboard(nullptr) != FALSE) {}
    ~ClipboardScope() {
        if (open_) ::CloseClipboard();
    }
    ClipboardScope(const ClipboardScope&) = delete;
    ClipboardScope& operator=(const ClipboardScope&) = delete;
    bool Open() const { return open_; }

private:
    bool open_;
};
}  // namespace

void RegisterEngineHotkeys() {
    NativeEngine& engine = TheNativeEngine();
    EngineState& state = TheEngineState();
    HWND window = engine.engineWindow.load();
    for (const HotkeyRow& row : kHotkeyTable) {
        state.*row.flag = false;
        if (!window) continue;
        auto entry = engine.hotkeys.find(row.id);
        if (entry != engine.hotkeys.end() && entry->second) {
            ::UnregisterHotKey(window, row.id);
            entry->second = false;
        }
        if (::RegisterHotKey(window, row.id, kHotkeyModifiers, row.key)) {
            engine.hotkeys[row.id] = true;
            state.*row.flag = true;
        }
    }
}

std::wstring ReadClipboardText() {
    ClipboardScope clipboard;
    if (!clipboard.Open()) return {};
    HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    GlobalLockScope lock(data);
    const auto* text = static_cast<const wchar_t*>(lock.Data());
    if (!text) return {};
    // Another program's text may lack its zero: never read beyond the block that holds it.
    const size_t blockUnits = ::GlobalSize(data) / sizeof(wchar_t);
    return blockUnits ? std::wstring(text, wcsnlen(text, blockUnits)) : std::wstring(text);
}

void HandleEngineHotkey(WPARAM id) {
    switch (static_cast<int>(id)) {
    case kHotkeyNewNote:
        NewNote(false, nullptr, {});
        break;
    case kHotkeyManager:
        ToggleManagerWindow();
        break;
    case kHotkeyPaste: {
        const std::wstring text = ReadClipboardText();
        if (!text.empty()) NewNote(false, text.c_str(), {});
        break;
    }
    default:
        break;
    }
}

}  // namespace dj
