// A note's alarm: set from the menu, checked at creation and every 30 seconds, and when due raised,
// flashed and announced with a message box.
#include "notewindow/note_alarm_clock.h"
#include "notewindow/note_window.h"
#include "notewindow/note_window_handlers.h"

namespace dj {
namespace {

void StoreAlarm(NoteWindow& note, const AlarmTime& at) {
    note.record.alarm = FormatAlarmText(at);
    SaveNoteWindow(note);
}

}  // namespace

void SetNoteAlarmInMinutes(NoteWindow& note, int minutes) {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    AlarmTime at;
    if (AlarmTimeAfterMinutes(now, minutes, at)) StoreAlarm(note, at);
}

void SetNoteAlarmTomorrowMorning(NoteWindow& note) {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    AlarmTime at;
    if (AlarmTimeTomorrowMorning(now, at)) StoreAlarm(note, at);
}

void CheckNoteAlarm(NoteWindow& note) {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    switch (EvaluateAlarm(note.record.alarm, now)) {
        case AlarmState::None:
        case AlarmState::Pending:
            return;
        case AlarmState::Unreadable:
            note.record.alarm.clear();  // written out by the next save
            return;
        case AlarmState::Due:
            break;
    }
    note.record.alarm.clear();
    SaveNoteWindow(note);
    HWND window = note.window;
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    FLASHWINFO flash{};
    flash.cbSize = sizeof(flash);
    flash.hwnd = window;
    flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
    flash.uCount = 6;
    flash.dwTimeout = 0;
    ::FlashWindowEx(&flash);
    if (note.creating) {
        // Inside CreateWindowExW, and maybe inside a command that opens the note: the box's modal loop
        // would hold that command's answer and the rest of the engine's start, and the command would go on
        // with a note that may have been deleted meanwhile. The box waits for the engine's own loop.
        ::PostMessageW(window, WM_NOTE_ALARM_BOX, 0, 0);
        return;
    }
    ShowNoteAlarmBox(window, NoteAlarmBoxText(note));
}

std::wstring NoteAlarmBoxText(const NoteWindow& note) {
    return L"闹钟时间到。\r\n\r\n" + NoteTextTitle(note);
}

void ShowNoteAlarmBox(HWND window, const std::wstring& text) {
    // The box's modal loop keeps the engine serving; the note may even be closed or deleted meanwhile, so
    // nothing after this call touches it.
    ::MessageBoxW(window, text.c_str(), L"便笺提醒", MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST);
}

}  // namespace dj
