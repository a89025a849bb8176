#include "engine/new_note.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_host_link.h"
#include "engine/engine_state.h"
#include "engine/note_sync.h"
#include "engine/show_notes.h"
#include "notes/local_time_stamp.h"
#include "notes/note_store.h"
#include "notewindow/free_note_place.h"
#include "notewindow/note_window.h"
#include "platform/text_convert.h"

namespace dj {

namespace {

// What a new note must not cover: every note that has or soon gets a window, where its record places it (a
// window's moves reach its record; asking every window for its rectangle would cost a call to the Wine
// server per note), and the manager while it shows. Each window's box at its own scale; notes still waiting
// for their windows at the scale of the monitor new notes go to (scale).
std::vector<NoteRect> PlacesTaken(NoteScale scale) {
    std::vector<NoteRect> taken;
    taken.reserve(OpenNoteWindows().size() + 1);
    for (const NoteWindow* note : OpenNoteWindows())
        taken.push_back(NoteScreenBox(note->record, note->scale));
    // Notes made a moment ago whose windows open at a later turn.
    ForEachNoteWaitingToOpen(
        [&](const NoteRecord& record) { taken.push_back(NoteScreenBox(record, scale)); });
    // The manager counts as it will be once revealed: on a first run the welcome note is made before the
    // manager shows, and a note under it is hidden from the new user.
    HWND manager = EngineManagerWindow();
    RECT r{};
    if (manager && ManagerWindowVisible() && ::GetWindowRect(manager, &r))
        taken.push_back({r.left, r.top, r.right, r.bottom});
    return taken;
}

// A free place on the monitor of the cascade, which is where new notes have always gone; the cascade's
// place after the open windows when that monitor has no room left (or there is none). The size is in
// 96-dpi units; the search, the cascade's start and its step in pixels of that monitor's scale.
NotePoint NewNotePlace(int width, int height) {
    const NoteScale scale = NoteScaleOfPlace({kCascadeLeft, kCascadeTop, kCascadeLeft + 1, kCascadeTop + 1});
    const NotePoint start{scale.Px(kCascadeLeft), scale.Px(kCascadeTop)};
    const int step = scale.Px(kCascadeStep);
    const int k = static_cast<int>((static_cast<size_t>(CountNoteWindows()) + NoteWindowsWaitingToOpen()) %
                                   static_cast<size_t>(kCascadeLength));
    const NotePoint cascade{start.x + step * k, start.y + step * k};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    HMONITOR handle = ::MonitorFromPoint(POINT{start.x, start.y}, MONITOR_DEFAULTTOPRIMARY);
    if (!handle || !::GetMonitorInfoW(handle, &monitor)) return cascade;
    FreePlaceSearch search;
    search.workArea = {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom};
    search.width = scale.Px(width);
    search.height = scale.Px(height);
    search.cascadeStart = start;
    search.step = step;
    search.cascadeLength = kCascadeLength;
    return FreeNotePlace(search, PlacesTaken(scale)).value_or(cascade);
}

// The index knows every note file of both folders once the command has synced; without one the store looks.
std::function<bool(std::string_view)> NoteFileKnownToTheIndex() {
    const NoteIndex* index = CommandNoteIndex();
    if (!index) return nullptr;
    return [index](std::string_view id) {
        const std::wstring name = std::wstring(id.begin(), id.end()) + L".note";
        return index->HoldsName(NoteFolder::Notes, name) || index->HoldsName(NoteFolder::Trash, name);
    };
}
}  // namespace

NoteRecord MakeNewNoteRecord() {
    NoteRecord record;
    const NoteStore* store = TheEngineState().store.get();
    record.id = store ? store->NewUnusedNoteId(NoteFileKnownToTheIndex()) : NoteStore::NewNoteId();
    record.color = kDefaultNoteColor;
    record.alpha = kNewNoteAlpha;
    record.top = true;
    record.w = kNewNoteWidth;
    record.h = kNewNoteHeight;
    const NotePoint place = NewNotePlace(record.w, record.h);
    record.x = place.x;
    record.y = place.y;
    record.created = LocalTimeStamp();
    record.modified = record.created;
    return record;
}

NoteWindow* NewNote(bool welcome, const wchar_t* text, std::string_view folder) {
    EngineState& state = TheEngineState();
    if (!state.store) return nullptr;
    NoteRecord record = MakeNewNoteRecord();
    record.folder = std::string(folder);
    if (welcome) {
        record.body = kWelcomeText;
    } else if (text && *text) {
        record.body = WideToUtf8(text);  // a text that does not convert leaves the body empty
    } else {
        record.body = kDefaultNewNoteBody;
    }
    NoteWindow* note = OpenNoteWindow(state.store.get(), record);
    // The window's first save is what puts the note into the store.
    if (note) SaveNoteWindow(*note);
    if (!folder.empty()) state.folders.AddFolder(folder);
    return note;
}

NoteWindow* NewNoteToTypeIn(const wchar_t* text) {
    NoteWindow* note = NewNote(false, text, {});
    if (note) GiveNoteTheKeyboard(*note, !(text && *text));
    return note;
}

}  // namespace dj
