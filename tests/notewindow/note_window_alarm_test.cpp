// Alarms against the local clock, and a due alarm's reminder box (found and closed by the test).
#include <gtest/gtest.h>

#include "note_window_fixture.h"
#include "notewindow/note_alarm_clock.h"

namespace dj::test {
namespace {

SYSTEMTIME Local(int year, int month, int day, int hour, int minute, int second = 0) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

TEST(NoteAlarmClock, TomorrowMorningCrossesMonthAndYearEnds) {
    struct Case {
        SYSTEMTIME now;
        const char* alarm;
    } cases[] = {
        {Local(2025, 1, 31, 23, 59, 59), "2025-02-01T09:00"},
        {Local(2025, 4, 30, 23, 59), "2025-05-01T09:00"},
        {Local(2025, 12, 31, 23, 59), "2026-01-01T09:00"},
        {Local(2024, 2, 28, 8, 0), "2024-02-29T09:00"},  // leap year
        {Local(2025, 2, 28, 0, 0), "2025-03-01T09:00"},
        {Local(2025, 6, 15, 3, 0), "2025-06-16T09:00"},  // before nine: still the next day
    };
    for (const Case& c : cases) {
        AlarmTime at;
        ASSERT_TRUE(AlarmTimeTomorrowMorning(c.now, at));
        EXPECT_EQ(FormatAlarmText(at), c.alarm);
    }
}

TEST(NoteAlarmClock, MinutesFromNowDropSeconds) {
    struct Case {
        SYSTEMTIME now;
        int minutes;
        const char* alarm;
    } cases[] = {
        {Local(2025, 3, 1, 9, 30, 45), 15, "2025-03-01T09:45"},
        {Local(2025, 3, 31, 23, 50), 15, "2025-04-01T00:05"},
        {Local(2025, 12, 31, 23, 30), 60, "2026-01-01T00:30"},
    };
    for (const Case& c : cases) {
        AlarmTime at;
        ASSERT_TRUE(AlarmTimeAfterMinutes(c.now, c.minutes, at));
        EXPECT_EQ(FormatAlarmText(at), c.alarm);
    }
}

TEST(NoteAlarmClock, WhenAnAlarmIsDue) {
    const SYSTEMTIME now = Local(2025, 3, 1, 9, 30, 10);
    struct Case {
        const char* alarm;
        AlarmState state;
    } cases[] = {
        {"", AlarmState::None},
        {"soon", AlarmState::Unreadable},
        {"2025-03-01", AlarmState::Unreadable},
        {"2025-03-01T09:30", AlarmState::Due},  // the minute has begun
        {"2025-03-01T09:31", AlarmState::Pending},
        {"2025/3/1 9:29", AlarmState::Due},
        {"2024-12-31T23:59", AlarmState::Due},
        {"2025-02-30T09:00", AlarmState::Pending},  // no such day: never due
        {"2025-04-31T00:00", AlarmState::Pending},
        {"2023-02-29T00:00", AlarmState::Pending},
        {"2024-02-29T00:00", AlarmState::Due},
    };
    for (const Case& c : cases) EXPECT_EQ(EvaluateAlarm(c.alarm, now), c.state) << c.alarm;
}

using NoteWindowAlarm = NoteWindowTest;

TEST_F(NoteWindowAlarm, PastAlarmFiresAtCreationWithTheReminderBox) {
    MessageBoxCloser closer(::GetCurrentThreadId(), L"便笺提醒");
    NoteRecord r = Sample("ring");
    r.alarm = "2020-01-01T08:00";
    r.top = false;
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    // The box waits for the message loop: never inside the window's creation (nor a command that opens it).
    EXPECT_EQ(closer.Closed(), 0);
    for (int i = 0; i < 500 && closer.Closed() == 0; ++i) {
        PumpMessages();
        ::Sleep(10);
    }
    EXPECT_EQ(closer.Closed(), 1);
    EXPECT_EQ(closer.Text(), L"闹钟时间到。\r\n\r\n便笺正文") << "the box names the note";
    EXPECT_EQ(note->record.alarm, "");
    EXPECT_TRUE(InNotes("ring")) << "the cleared alarm is saved";
    EXPECT_EQ(Stored("ring").alarm, "");
    EXPECT_EQ(Stored("ring").body, r.body);
    EXPECT_TRUE(::GetWindowLongPtrW(note->window, GWL_EXSTYLE) & WS_EX_TOPMOST) << "raised to the top band";
    EXPECT_GE(TakeNotices(), 1);
    // Checked again by its timer, the cleared alarm stays quiet.
    ::SendMessageW(note->window, WM_TIMER, kNoteAlarmTimerId, 0);
    EXPECT_EQ(closer.Closed(), 1);
}

TEST_F(NoteWindowAlarm, AlarmSetFromTheMenuFiresOnItsTimerOnlyWhenDue) {
    MessageBoxCloser closer(::GetCurrentThreadId(), L"便笺提醒");
    NoteWindow* note = Open(Sample("later", "Call Ann\r\nabout the trip"));
    ASSERT_NE(note, nullptr);
    RunNoteMenuCommand(*note, kMenuAlarm1Hour);
    ASSERT_EQ(note->record.alarm.size(), 16u);
    EXPECT_EQ(Stored("later").alarm, note->record.alarm);
    ::SendMessageW(note->window, WM_TIMER, kNoteAlarmTimerId, 0);
    EXPECT_EQ(closer.Closed(), 0) << "an hour early";
    // Moved into the past, the next check fires it.
    note->record.alarm = "2021-06-01T12:00";
    ::SendMessageW(note->window, WM_TIMER, kNoteAlarmTimerId, 0);
    EXPECT_EQ(closer.Closed(), 1);
    EXPECT_EQ(closer.Text(), L"闹钟时间到。\r\n\r\nCall Ann") << "the note's title is its first line";
    EXPECT_EQ(Stored("later").alarm, "");
}

TEST_F(NoteWindowAlarm, MenuPresetsSetTheExpectedTimes) {
    NoteWindow* note = Open(Sample("presets"));
    ASSERT_NE(note, nullptr);
    struct Case {
        UINT id;
        int minutes;  // -1: tomorrow at nine
    } cases[] = {{kMenuAlarm15Minutes, 15}, {kMenuAlarm1Hour, 60}, {kMenuAlarmTomorrow, -1}};
    for (const Case& c : cases) {
        SYSTEMTIME before;
        ::GetLocalTime(&before);
        ForgetFile("presets");
        RunNoteMenuCommand(*note, c.id);
        SYSTEMTIME after;
        ::GetLocalTime(&after);
        AlarmTime early, late;
        if (c.minutes < 0) {
            ASSERT_TRUE(AlarmTimeTomorrowMorning(before, early));
            ASSERT_TRUE(AlarmTimeTomorrowMorning(after, late));
        } else {
            ASSERT_TRUE(AlarmTimeAfterMinutes(before, c.minutes, early));
            ASSERT_TRUE(AlarmTimeAfterMinutes(after, c.minutes, late));
        }
        const std::string& alarm = note->record.alarm;
        EXPECT_TRUE(alarm == FormatAlarmText(early) || alarm == FormatAlarmText(late)) << alarm;
        EXPECT_EQ(Stored("presets").alarm, alarm) << "saved at once";
    }
    ForgetFile("presets");
    RunNoteMenuCommand(*note, kMenuAlarmClear);
    EXPECT_EQ(note->record.alarm, "");
    EXPECT_TRUE(InNotes("presets"));
    EXPECT_EQ(Stored("presets").alarm, "");
}

TEST_F(NoteWindowAlarm, DateThatDoesNotExistNeverFires) {
    MessageBoxCloser closer(::GetCurrentThreadId(), L"便笺提醒");
    NoteRecord r = Sample("never");
    r.alarm = "2020-02-30T09:00";
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    ::SendMessageW(note->window, WM_TIMER, kNoteAlarmTimerId, 0);
    EXPECT_EQ(closer.Closed(), 0);
    EXPECT_EQ(note->record.alarm, "2020-02-30T09:00") << "it stays set";
    EXPECT_FALSE(InNotes("never")) << "nothing was saved";
}

TEST_F(NoteWindowAlarm, UnreadableAlarmIsDroppedInMemoryOnly) {
    MessageBoxCloser closer(::GetCurrentThreadId(), L"便笺提醒");
    NoteRecord r = Sample("garbled");
    r.alarm = "2025-03-01";
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(closer.Closed(), 0);
    EXPECT_EQ(note->record.alarm, "");
    EXPECT_FALSE(InNotes("garbled")) << "cleared without a save";
    SaveNoteWindow(*note);
    EXPECT_EQ(Stored("garbled").alarm, "") << "the next save writes it out";
}

}  // namespace
}  // namespace dj::test
