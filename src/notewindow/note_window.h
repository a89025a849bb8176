#pragma once
// One desktop note: a borderless, coloured, layered tool window with a caption band 26 pixels high at 100%
// (title, pin and close glyphs), an EDIT control for the text and a resize grip, all scaled to the DPI of
// the monitor the window is on (note_layout.h says what the record's sizes mean). One NoteWindow object per
// window, bound to it in WM_NCCREATE and destroyed in WM_NCDESTROY. Every note window lives on the engine
// thread and is listed (OpenNoteWindows) while its window exists.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "notes/note_record.h"
#include "notes/note_store.h"
#include "notewindow/note_layout.h"
#include "notewindow/shared_note_gdi.h"
#include "platform/unique_handle.h"

namespace dj {

inline constexpr wchar_t kNoteWindowClass[] = L"DeskjotterNote";
inline constexpr int kNoteEditId = 1;
inline constexpr UINT_PTR kNoteSaveTimerId = 1;    // 800 ms after the last change of the text
inline constexpr UINT_PTR kNoteAlarmTimerId = 2;   // every 30 s
inline constexpr UINT_PTR kNoteRetryTimerId = 3;   // a failed save tries again
inline constexpr UINT_PTR kNoteFillTimerId = 4;    // the next piece of a long text, after the user's input
inline constexpr UINT_PTR kNoteSettleTimerId = 5;  // waits for the button's release after an activation
inline constexpr UINT kNoteSettlePollMs = 50;
inline constexpr UINT kNoteSaveDelayMs = 800;
inline constexpr UINT kNoteAlarmPeriodMs = 30000;
inline constexpr UINT kNoteRetryDelayMs = 3000;
// Posted to a note window whose alarm came due while the window was being created: the reminder box shows
// once the engine is back in its own message loop, never inside a command or a window's creation.
inline constexpr UINT WM_NOTE_ALARM_BOX = WM_APP + 0x120;
// Posted to a note window while the edit has not taken the whole of a long text: the next piece goes in.
inline constexpr UINT WM_NOTE_FILL_MORE = WM_APP + 0x121;

// Why the window's text is not in its file; shown in the caption until a save succeeds.
enum class NoteSaveTrouble { None, Failed, TooLarge };

struct NoteWindow {
    HWND window = nullptr;
    HWND edit = nullptr;
    // Shared with the other windows that use the same (shared_note_gdi.h); never null once created.
    SharedGdiObject textFont;
    SharedGdiObject captionFont;
    SharedGdiObject paperBrush;
    SharedGdiObject captionBrush;
    NoteStore* store = nullptr;  // the engine's, not owned
    NoteRecord record;           // the note as this window knows it
    // The note as its file holds it, as far as this window knows (modified aside); none while the note has
    // not been saved yet. A save that would write the same again is left out, so that a window that did not
    // change never rewrites its file.
    std::optional<NoteRecord> stored;
    // The edit's text right after the record's body was put there, read back from the control. While the
    // edit still holds exactly this, the body is the record's own bytes, also those the edit cannot show
    // (a NUL, bytes that are not UTF-8).
    std::wstring shownText;
    // The end of the text that the edit has not been given yet: a long text goes in a piece per turn of the
    // message loop (note_window_fill.cpp). It counts as the end of the edit's text, in shownText too.
    std::wstring unfilledText;
    bool fillAsked = false;    // the next piece's message or timer is on its way
    bool fillingEdit = false;  // the edit's changes come from the window itself, not from the user
    NoteSaveTrouble saveTrouble = NoteSaveTrouble::None;
    bool creating = false;  // inside CreateWindowExW
    // The pause before an autosave (kNoteSaveTimerId) is running. Known here, as stopping a timer that is not
    // there still costs a call to the Wine server.
    bool autosavePending = false;
    // The opacity the window was last given (-1: none yet); asking the window costs a server call too.
    int shownAlpha = -1;
    // The window has been moved in place once since it was first active (note_window_mouse.cpp).
    bool settledActive = false;
    // The scale the window is drawn at: its monitor's, from its creation and every WM_DPICHANGED.
    NoteScale scale;
    bool dragging = false;
    bool resizing = false;
    int unrolledHeight = 240;  // the height an unroll returns to, in 96-dpi units as the record's h
    POINT pressCursor{};       // screen coordinates at the start of a drag or resize
    RECT pressRect{};          // window rectangle at the start of a drag or resize
    // What a drag snaps to, taken as it starts: the work areas and the other notes' boxes.
    std::vector<NoteRect> snapAreas, snapNotes;
    // Set by OpenNoteWindow while its CreateWindowExW runs: WM_NCCREATE marks that the window took
    // ownership of the object.
    bool* boundToWindow = nullptr;
};

// Where the note windows tell that a note changed (saved, trashed): message posted to window, with no
// parameters. The engine gives its own window.
struct NoteChangeNotice {
    HWND window = nullptr;
    UINT message = 0;
};

// Registers the window class once per process (an existing registration counts as success) and sets where
// the windows post their change notices from now on.
bool RegisterNoteWindowClass(HINSTANCE instance, NoteChangeNotice notice);
// Every open note window, in creation order: listed once created, unlisted in WM_NCDESTROY.
const std::vector<NoteWindow*>& OpenNoteWindows();

// Creates and shows the window of one note; null when the window could not be created. A note whose
// stored place would leave its caption off every monitor opens inside the nearest monitor's work area.
NoteWindow* OpenNoteWindow(NoteStore* store, const NoteRecord& record);
NoteWindow* FindNoteWindow(const std::string& id);
int CountNoteWindows();
void BringNoteToFront(NoteWindow& note);
// The note the user just made comes to the front with the keyboard in its text, so that what is typed next
// lands there and not in the note that had the keyboard before. With selectAll its whole text is selected
// (a placeholder that typing replaces); otherwise the caret goes to the end.
void GiveNoteTheKeyboard(NoteWindow& note, bool selectAll);
// Takes an updated record into an open window (colour, opacity, z-order, text, title); position, size,
// roll-up and fonts of the window stay. The edit keeps its text, caret and selection when the body is what
// it shows. With save set, the window then saves; without, the record counts as the one its file holds and
// no autosave is left to come.
void ApplyNoteRecord(NoteWindow& note, const NoteRecord& updated, bool save);
// Moves and sizes the window to its record's place, size and roll-up, as an update from outside asks.
void ApplyNotePlace(NoteWindow& note);
// The note's text as the window holds it now: the record's body while the edit shows it unchanged, else the
// edit's text (with the end of a long text that it has not been given yet).
std::string CurrentNoteText(const NoteWindow& note);
// The user has changed the text since the window last took or saved it.
bool NoteTextEdited(const NoteWindow& note);
void ApplyNoteZOrder(const NoteWindow& note);
// Gives the window its record's opacity unless it shows that already.
void ApplyNoteAlpha(NoteWindow& note);
void RefreshNoteBrushes(NoteWindow& note);
std::wstring NoteCaptionTitle(const NoteWindow& note);
// The first line of the saved text, cut as the caption cuts it, without the caption's marks of trouble.
std::wstring NoteTextTitle(const NoteWindow& note);
// Gives the window the title NoteCaptionTitle says and repaints the caption band, unless it shows it already.
void ShowNoteTitle(NoteWindow& note);
// Where a note's record puts it on the screen, in pixels of a monitor of the given scale: its strip alone
// while rolled up.
NoteRect NoteScreenBox(const NoteRecord& record, NoteScale scale);
// The scale of the monitor that a box of the screen lies on most (the nearest one when it lies on none).
NoteScale NoteScaleOfPlace(const NoteRect& box);

// Paints the whole face of the note into dc (client rectangle client): WM_PAINT and WM_PRINTCLIENT.
void PaintNoteWindow(const NoteWindow& note, HDC dc, const RECT& client);

// Takes the text and the window's rectangle into the record and saves the note unless its file holds that
// already; tells the engine. A failed save keeps the text in the window, marks the caption and tries again.
// False when the note's file does not hold the window's note now.
bool SaveNoteWindow(NoteWindow& note);
// Saves, moves the note to the trash and closes the window; a failed move keeps the window open and gives
// false.
bool TrashNoteWindow(NoteWindow& note);
void ToggleRollUp(NoteWindow& note);
// Sets the alarm to now plus minutes, or to tomorrow at 09:00, and saves.
void SetNoteAlarmInMinutes(NoteWindow& note, int minutes);
void SetNoteAlarmTomorrowMorning(NoteWindow& note);
// Fires a due alarm: clears and saves it, raises and flashes the window and shows the reminder box.
void CheckNoteAlarm(NoteWindow& note);

// Caption menu command ids.
enum NoteMenuCommand : UINT {
    kMenuYellow = 40001,
    kMenuPink = 40002,
    kMenuGreen = 40003,
    kMenuBlue = 40004,
    kMenuPurple = 40005,
    kMenuGrey = 40006,
    kMenuOpaque = 40020,
    kMenuAlpha90 = 40021,
    kMenuAlpha78 = 40022,
    kMenuAlpha62 = 40023,
    kMenuTop = 40030,
    kMenuRollUp = 40031,
    kMenuAlarm15Minutes = 40032,
    kMenuAlarm1Hour = 40033,
    kMenuAlarmTomorrow = 40034,
    kMenuAlarmClear = 40035,
    kMenuTrash = 40036,
    kMenuClose = 40037,
};
// The caption menu as it would show now (the caller owns it).
HMENU BuildNoteMenu(const NoteWindow& note);
// Shows the caption menu at the cursor for a right click at client (x, y); nothing below the caption.
void ShowNoteMenu(NoteWindow& note, int x, int y);
void RunNoteMenuCommand(NoteWindow& note, UINT id);

}  // namespace dj
