// Opening a note window, its creation and destruction, and the small operations other parts call on an
// open window.
#include <algorithm>
#include <memory>

#include "notewindow/monitor_work_areas.h"
#include "notewindow/note_layout.h"
#include "notewindow/note_placement.h"
#include "notewindow/note_title.h"
#include "notewindow/note_window.h"
#include "notewindow/note_window_handlers.h"
#include "platform/gdi_scopes.h"
#include "platform/text_convert.h"

namespace dj {
namespace {

// Caption marks while the window's text is not in its file.
const std::wstring kNoteUnsavedMark = L"（未保存）";
const std::wstring kNoteTooLargeMark = L"（过大，未保存）";

// Never destroyed: a window that goes while the process exits still finds it.
std::vector<NoteWindow*>& WindowList() {
    static auto* const list = new std::vector<NoteWindow*>;
    return *list;
}

void CreateNoteBrushes(NoteWindow& note) {
    note.paperBrush = SharedSolidBrush(note.record.color);
    note.captionBrush = SharedSolidBrush(NoteCaptionColor(note.record.color));
}

std::wstring NoteWindowText(HWND window) {
    wchar_t text[128] = {};  // a title is at most 61 units
    const int got = ::GetWindowTextW(window, text, 128);
    return std::wstring(text, got > 0 ? static_cast<size_t>(got) : 0);
}

// A stored place that hides the caption from every monitor becomes a place inside the nearest one.
void KeepCaptionReachable(NoteRecord& record, NoteScale scale) {
    const NoteRect box = NoteScreenBox(record, scale);
    const NotePoint p =
        NoteOpenPosition({box.left, box.top, box.Width(), box.Height()}, MonitorWorkAreas(), scale);
    record.x = p.x;
    record.y = p.y;
}

// The window's size in pixels at its scale, as its record says.
SIZE WindowSizeOf(const NoteWindow& note) {
    const NoteRect box = NoteScreenBox(note.record, note.scale);
    return {box.Width(), box.Height()};
}

}  // namespace

NoteWindow* OpenNoteWindow(NoteStore* store, const NoteRecord& record) {
    auto note = std::make_unique<NoteWindow>();
    note->store = store;
    note->record = record;
    note->stored = record;
    NoteRecord& r = note->record;
    r.w = NoteOpenWidth(r.w);
    r.h = NoteOpenHeight(r.h);
    r.alpha = NoteOpenAlpha(r.alpha);
    note->unrolledHeight = r.h;
    // The scale of the monitor that the stored place lies on; the window's own DPI confirms it in WM_CREATE.
    note->scale = NoteScaleOfPlace(NoteScreenBox(r, NoteScale{}));
    KeepCaptionReachable(r, note->scale);
    const SIZE size = WindowSizeOf(*note);

    // From WM_NCCREATE on the window owns the object and frees it in WM_NCDESTROY, also when the creation
    // fails after that point.
    bool bound = false;
    note->boundToWindow = &bound;
    note->creating = true;
    NoteWindow* raw = note.release();
    HWND window =
        ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kNoteWindowClass, L"", WS_POPUP,
                          r.x, r.y, size.cx, size.cy, nullptr, nullptr, NoteWindowInstance(), raw);
    if (!window) {
        if (!bound) delete raw;  // never reached a window; otherwise WM_NCDESTROY has freed it
        return nullptr;
    }
    raw->boundToWindow = nullptr;
    raw->creating = false;
    WindowList().push_back(raw);
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    return raw;
}

LRESULT OnNoteCreate(NoteWindow& note) {
    // The monitor's scale as the system tells it for this window; where it differs from the one foreseen
    // (the place's monitor was a guess), the window takes its size at this one.
    if (const int dpi = static_cast<int>(::GetDpiForWindow(note.window)); dpi > 0 && dpi != note.scale.dpi) {
        note.scale = NoteScale{dpi};
        const SIZE size = WindowSizeOf(note);
        ::SetWindowPos(note.window, nullptr, 0, 0, size.cx, size.cy,
                       SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
    }
    RECT client;
    ::GetClientRect(note.window, &client);
    CreateNoteBrushes(note);
    CreateNoteFonts(note);
    const NoteRect e = NoteEditRect(client.right, client.bottom, note.scale);
    note.edit = ::CreateWindowExW(
        0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
        e.left, e.top, e.Width(), e.Height(), note.window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kNoteEditId)), NoteWindowInstance(), nullptr);
    GiveEditTheTextFont(note, true);
    PutNoteTextInEdit(note);
    ApplyNoteAlpha(note);
    // Created on top of every window already; only a note that does not stay on top leaves that band.
    if (!note.record.top) ApplyNoteZOrder(note);
    ::SetWindowTextW(note.window, NoteCaptionTitle(note).c_str());
    if (note.record.rollup) {
        RECT window;
        ::GetWindowRect(note.window, &window);
        ::SetWindowPos(note.window, nullptr, 0, 0, window.right - window.left, NoteCaptionHeight(note.scale),
                       SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
        if (note.edit) ::ShowWindow(note.edit, SW_HIDE);
    }
    ::SetTimer(note.window, kNoteAlarmTimerId, kNoteAlarmPeriodMs, nullptr);
    CheckNoteAlarm(note);
    return 0;
}

void OnNoteNcDestroy(NoteWindow* note) {
    auto& list = WindowList();
    const auto it = std::find(list.begin(), list.end(), note);
    if (it != list.end()) list.erase(it);
    delete note;  // fonts and brushes go with it
}

void LayoutNoteWindow(NoteWindow& note) {
    if (!note.window || !note.edit) return;
    if (note.record.rollup) {
        ::ShowWindow(note.edit, SW_HIDE);
        return;
    }
    ::ShowWindow(note.edit, SW_SHOW);
    RECT client;
    ::GetClientRect(note.window, &client);
    const NoteRect e = NoteEditRect(client.right, client.bottom, note.scale);
    ::MoveWindow(note.edit, e.left, e.top, e.Width(), e.Height(), TRUE);
}

LRESULT OnNoteCtlColorEdit(NoteWindow& note, HDC dc) {
    ::SetBkColor(dc, note.record.color);
    ::SetTextColor(dc, kNoteBodyTextColor);
    return reinterpret_cast<LRESULT>(note.paperBrush ? note.paperBrush->Get() : nullptr);
}

NoteWindow* FindNoteWindow(const std::string& id) {
    for (NoteWindow* note : WindowList()) {
        if (note->record.id == id) return note;
    }
    return nullptr;
}

int CountNoteWindows() {
    return static_cast<int>(WindowList().size());
}

void BringNoteToFront(NoteWindow& note) {
    ::ShowWindow(note.window, SW_SHOW);
    ::SetWindowPos(note.window, note.record.top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(note.window);
}

void GiveNoteTheKeyboard(NoteWindow& note, bool selectAll) {
    BringNoteToFront(note);
    if (!note.edit) return;
    ::SetFocus(note.edit);
    const LPARAM end = ::GetWindowTextLengthW(note.edit);
    ::SendMessageW(note.edit, EM_SETSEL, selectAll ? 0 : static_cast<WPARAM>(end), end);
}

void ApplyNoteZOrder(const NoteWindow& note) {
    ::SetWindowPos(note.window, note.record.top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void ApplyNoteAlpha(NoteWindow& note) {
    const int alpha = note.record.alpha & 0xFF;
    if (alpha == note.shownAlpha) return;
    if (::SetLayeredWindowAttributes(note.window, 0, static_cast<BYTE>(alpha), LWA_ALPHA))
        note.shownAlpha = alpha;
}

void RefreshNoteBrushes(NoteWindow& note) {
    CreateNoteBrushes(note);  // the old brushes are deleted as they are replaced
    ::InvalidateRect(note.window, nullptr, TRUE);
}

std::wstring NoteTextTitle(const NoteWindow& note) {
    const std::wstring body = Utf8ToWide(note.record.body);
    const std::u16string title = NoteTitleFromText(std::u16string(body.begin(), body.end()));
    return std::wstring(title.begin(), title.end());
}

std::wstring NoteCaptionTitle(const NoteWindow& note) {
    const std::wstring text = NoteTextTitle(note);
    switch (note.saveTrouble) {
        case NoteSaveTrouble::Failed:
            return kNoteUnsavedMark + text;
        case NoteSaveTrouble::TooLarge:
            return kNoteTooLargeMark + text;
        case NoteSaveTrouble::None:
            break;
    }
    return text;
}

namespace {

// Brings colours, z-order, opacity and caption of the window to its record; before is the record it shows.
// What the window shows already is left alone: under Wine each of these calls costs a round trip to the
// display server and a repaint, and most updates change the text only.
void RefreshNoteLook(NoteWindow& note, const NoteRecord& before) {
    if (note.record.color != before.color) RefreshNoteBrushes(note);
    const bool topmost = (::GetWindowLongPtrW(note.window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    if (topmost != note.record.top) ApplyNoteZOrder(note);
    ApplyNoteAlpha(note);
    ShowNoteTitle(note);
    // The face shows the colours, the pin and the grip everywhere.
    if (note.record.color != before.color || note.record.top != before.top ||
        note.record.rollup != before.rollup) {
        ::InvalidateRect(note.window, nullptr, TRUE);
    }
}

}  // namespace

void ShowNoteTitle(NoteWindow& note) {
    const std::wstring title = NoteCaptionTitle(note);
    if (title == NoteWindowText(note.window)) return;
    ::SetWindowTextW(note.window, title.c_str());
    // The title is painted in the caption band only.
    RECT client{};
    ::GetClientRect(note.window, &client);
    const RECT caption{0, 0, client.right, NoteCaptionHeight(note.scale)};
    ::InvalidateRect(note.window, &caption, TRUE);
}

NoteRect NoteScreenBox(const NoteRecord& record, NoteScale scale) {
    return {record.x, record.y, record.x + scale.Px(record.w),
            record.y + (record.rollup ? NoteCaptionHeight(scale) : scale.Px(record.h))};
}

void OnNoteSetFocus(NoteWindow& note) {
    // Activated by a click on its caption or by the system: the keyboard belongs in the text, unless the
    // note is rolled up, where typing would change a text nobody sees.
    if (note.edit && ::IsWindowVisible(note.edit)) ::SetFocus(note.edit);
}

void ApplyNoteRecord(NoteWindow& note, const NoteRecord& updated, bool save) {
    if (!note.window || updated.id != note.record.id) return;
    const bool sameText = updated.body == CurrentNoteText(note);
    const NoteRecord before = note.record;
    note.record = updated;
    if (!save) note.stored = updated;
    // Rewriting an unchanged text would throw away the caret and the selection of someone typing.
    if (!sameText) PutNoteTextInEdit(note);
    RefreshNoteLook(note, before);
    if (save) {
        SaveNoteWindow(note);
    } else {
        // Setting the text counts as typing for the autosave, which would only save the record its file
        // holds already.
        CancelAutosave(note);
    }
}

void ApplyNotePlace(NoteWindow& note) {
    if (!note.window) return;
    const NoteRecord& r = note.record;
    note.unrolledHeight = r.h;
    const NoteRect box = NoteScreenBox(r, note.scale);
    RECT shown{};
    ::GetWindowRect(note.window, &shown);
    // Sizes compared in the record's units: a window sized by the grip at another scale than 100% may lie
    // a pixel off what its rounded record gives back, and is where the record says all the same.
    const int shownHeight = shown.bottom - shown.top;
    const bool placed = shown.left == r.x && shown.top == r.y &&
                        note.scale.Dips(shown.right - shown.left) == r.w &&
                        (r.rollup ? shownHeight == box.Height() : note.scale.Dips(shownHeight) == r.h);
    const bool editAsRolled =
        !note.edit || ((::GetWindowLongPtrW(note.edit, GWL_STYLE) & WS_VISIBLE) != 0) == !r.rollup;
    if (placed && editAsRolled) return;  // already where and as the record says
    ::SetWindowPos(note.window, nullptr, box.left, box.top, box.Width(), box.Height(),
                   SWP_NOACTIVATE | SWP_NOZORDER);
    LayoutNoteWindow(note);
    ::InvalidateRect(note.window, nullptr, TRUE);
}

const std::vector<NoteWindow*>& OpenNoteWindows() {
    return WindowList();
}

void PostNoteChangeNotice() {
    const NoteChangeNotice notice = NoteWindowChangeNotice();
    if (notice.window && ::IsWindow(notice.window)) ::PostMessageW(notice.window, notice.message, 0, 0);
}

}  // namespace dj
