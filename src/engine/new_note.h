#pragma once
// New notes from the tray, the hotkeys and the first run, and the defaults that the create command shares.
#include <string_view>

#include "notes/note_record.h"

namespace dj {

struct NoteWindow;

// Shown by the note of a first run; CR LF line breaks, none at the end (231 bytes).
inline constexpr char kWelcomeText[] =
    "欢迎使用便笺\r\n\r\nCtrl+Alt+N  新建便笺\r\nCtrl+Alt+M  打开管理器\r\nCtrl+Alt+V  用剪贴板文字新建\r\n"
    "拖动标题栏移动，右下角缩放\r\n双击标题栏折叠，右键标题栏换色/闹钟\r\n文字会自动保存";
inline constexpr char kDefaultNewNoteBody[] = "新便笺";

inline constexpr int kNewNoteWidth = 320;
inline constexpr int kNewNoteHeight = 240;
inline constexpr int kNewNoteAlpha = 235;
// New notes go to the first free place of a cascade down and right from (180, 140) by 28 pixels, then of a
// grid over the work area; with no room left, to the cascade's place after the open note windows, starting
// over after 8.
inline constexpr int kCascadeLeft = 180;
inline constexpr int kCascadeTop = 140;
inline constexpr int kCascadeStep = 28;
inline constexpr int kCascadeLength = 8;

// A fresh record with a new id, time stamps, the yellow preset, 320 x 240 at opacity 235, topmost, placed
// where it covers no open note and not the manager. Engine thread.
NoteRecord MakeNewNoteRecord();

// Opens and saves a new note: the welcome text, or text (when given and not empty), or "新便笺". A
// non-empty folder joins the folder list. Null without a note store or when the window cannot be made;
// such a note is not saved at all. Engine thread.
NoteWindow* NewNote(bool welcome, const wchar_t* text, std::string_view folder);

// A note the user asked for by hotkey or tray: NewNote with text (or "新便笺"), then the note takes the
// keyboard, its placeholder selected so that typing replaces it. Notes made by commands (the API, the
// manager's editor) leave the keyboard where it is.
NoteWindow* NewNoteToTypeIn(const wchar_t* text);

}  // namespace dj
