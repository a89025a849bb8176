// The caption's buttons, the roll-up and every caption menu command, each of which changes and saves the
// note. Clicks are sent as the window's own mouse messages at client points.
#include <gtest/gtest.h>

#include <functional>

#include "note_window_fixture.h"

namespace dj::test {
namespace {

using NoteWindowMenu = NoteWindowTest;

LPARAM At(int x, int y) {
    return MAKELPARAM(x, y);
}

int HeightOf(HWND window) {
    RECT r;
    ::GetWindowRect(window, &r);
    return r.bottom - r.top;
}

bool Topmost(HWND window) {
    return (::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

TEST_F(NoteWindowMenu, EveryCommandChangesAndSavesTheNote) {
    struct Case {
        UINT id;
        std::function<bool(const NoteRecord&)> changed;
    } cases[] = {
        {kMenuYellow, [](const NoteRecord& r) { return r.color == 0xA8F2FF; }},
        {kMenuPink, [](const NoteRecord& r) { return r.color == 0xDED6FF; }},
        {kMenuGreen, [](const NoteRecord& r) { return r.color == 0xCEF2D6; }},
        {kMenuBlue, [](const NoteRecord& r) { return r.color == 0xFFE6CE; }},
        {kMenuPurple, [](const NoteRecord& r) { return r.color == 0xFFD6E8; }},
        {kMenuGrey, [](const NoteRecord& r) { return r.color == 0xECECEC; }},
        {kMenuOpaque, [](const NoteRecord& r) { return r.alpha == 255; }},
        {kMenuAlpha90, [](const NoteRecord& r) { return r.alpha == 230; }},
        {kMenuAlpha78, [](const NoteRecord& r) { return r.alpha == 200; }},
        {kMenuAlpha62, [](const NoteRecord& r) { return r.alpha == 160; }},
        {kMenuTop, [](const NoteRecord& r) { return !r.top; }},
        {kMenuRollUp, [](const NoteRecord& r) { return r.rollup; }},
        {kMenuAlarm15Minutes, [](const NoteRecord& r) { return r.alarm.size() == 16; }},
        {kMenuAlarmClear, [](const NoteRecord& r) { return r.alarm.empty(); }},
    };
    NoteRecord r = Sample("menu");
    r.color = 0x123456;
    r.alpha = 100;
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ForgetFile("menu");
        TakeNotices();
        RunNoteMenuCommand(*note, c.id);
        EXPECT_TRUE(c.changed(note->record)) << "in the window";
        ASSERT_TRUE(InNotes("menu")) << "saved at once";
        EXPECT_TRUE(c.changed(Stored("menu"))) << "in the file";
        EXPECT_EQ(TakeNotices(), 1);
    }
    BYTE alpha = 0;
    ::GetLayeredWindowAttributes(note->window, nullptr, &alpha, nullptr);
    EXPECT_EQ(alpha, 160) << "the last opacity preset reached the window";
    EXPECT_FALSE(Topmost(note->window));
    EXPECT_EQ(HeightOf(note->window), 26);
}

TEST_F(NoteWindowMenu, CloseCommandClosesAndKeepsTheNote) {
    NoteWindow* note = Open(Sample("menuclose"));
    ASSERT_NE(note, nullptr);
    HWND window = note->window;
    RunNoteMenuCommand(*note, kMenuClose);
    EXPECT_TRUE(::IsWindow(window)) << "posted, not yet handled";
    PumpMessages();
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_TRUE(InNotes("menuclose"));
}

TEST_F(NoteWindowMenu, MenuItemsFollowTheNote) {
    NoteRecord r = Sample("items");
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    auto label = [](HMENU menu, UINT position) {
        wchar_t text[160] = {};
        ::GetMenuStringW(menu, position, text, 160, MF_BYPOSITION);
        return std::wstring(text);
    };
    auto checked = [](HMENU menu, UINT id) {
        return (::GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    };
    {
        HMENU menu = BuildNoteMenu(*note);
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(::GetMenuItemCount(menu), 9);
        EXPECT_EQ(label(menu, 0), L"颜色");
        EXPECT_EQ(label(menu, 1), L"透明度");
        EXPECT_EQ(label(menu, 2), L"置顶");
        EXPECT_EQ(label(menu, 3), L"折叠");
        EXPECT_EQ(label(menu, 5), L"闹钟");
        EXPECT_EQ(label(menu, 7), L"删除到回收站");
        EXPECT_EQ(label(menu, 8), L"关闭便笺");
        EXPECT_TRUE(::GetMenuState(menu, 4, MF_BYPOSITION) & MF_SEPARATOR);
        EXPECT_TRUE(::GetMenuState(menu, 6, MF_BYPOSITION) & MF_SEPARATOR);
        EXPECT_TRUE(checked(menu, kMenuTop));
        EXPECT_FALSE(checked(menu, kMenuRollUp));
        HMENU colours = ::GetSubMenu(menu, 0);
        ASSERT_EQ(::GetMenuItemCount(colours), 6);
        const wchar_t* names[] = {L"黄色", L"粉色", L"绿色", L"蓝色", L"紫色", L"灰色"};
        for (UINT i = 0; i < 6; ++i) {
            EXPECT_EQ(label(colours, i), names[i]);
            EXPECT_EQ(::GetMenuItemID(colours, static_cast<int>(i)), kMenuYellow + i);
            EXPECT_FALSE(checked(colours, kMenuYellow + i));
        }
        HMENU opacity = ::GetSubMenu(menu, 1);
        ASSERT_EQ(::GetMenuItemCount(opacity), 4);
        EXPECT_EQ(label(opacity, 0), L"不透明");
        EXPECT_EQ(label(opacity, 3), L"62%");
        EXPECT_EQ(::GetMenuItemID(opacity, 3), static_cast<UINT>(kMenuAlpha62));
        HMENU alarm = ::GetSubMenu(menu, 5);
        ASSERT_EQ(::GetMenuItemCount(alarm), 4);
        EXPECT_EQ(label(alarm, 0), L"15 分钟后");
        EXPECT_EQ(label(alarm, 1), L"1 小时后");
        EXPECT_EQ(label(alarm, 2), L"明天 9:00");
        EXPECT_EQ(label(alarm, 3), L"清除闹钟");
        ::DestroyMenu(menu);
    }
    note->record.top = false;
    note->record.rollup = true;
    note->record.alarm = "2031-07-04T18:45";
    {
        HMENU menu = BuildNoteMenu(*note);
        EXPECT_EQ(label(menu, 3), L"展开");
        EXPECT_TRUE(checked(menu, kMenuRollUp));
        EXPECT_FALSE(checked(menu, kMenuTop));
        EXPECT_EQ(label(menu, 5), L"闹钟（2031-07-04T18:45）");
        ::DestroyMenu(menu);
    }
}

TEST_F(NoteWindowMenu, RollUpKeepsAtLeast120AndUnrollsTo240WhenBelow) {
    NoteRecord r = Sample("roll");
    r.h = 100;
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    ToggleRollUp(*note);
    EXPECT_EQ(HeightOf(note->window), 26);
    EXPECT_FALSE(::IsWindowVisible(note->edit));
    EXPECT_EQ(note->unrolledHeight, 120);
    EXPECT_TRUE(Stored("roll").rollup);
    EXPECT_EQ(Stored("roll").h, 120) << "saved rolled up: the unrolled height, not 26";
    ToggleRollUp(*note);
    EXPECT_EQ(HeightOf(note->window), 120);
    EXPECT_TRUE(::IsWindowVisible(note->edit));
    EXPECT_FALSE(Stored("roll").rollup);
    EXPECT_EQ(Stored("roll").h, 120);

    // A rolled-up note whose remembered height is below 120 unrolls to 240.
    NoteRecord low = Sample("low");
    low.h = 90;
    low.rollup = true;
    NoteWindow* strip = Open(low);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->unrolledHeight, 90);
    ToggleRollUp(*strip);
    EXPECT_EQ(HeightOf(strip->window), 240);
    RECT edit;
    ::GetWindowRect(strip->edit, &edit);
    EXPECT_EQ(edit.bottom - edit.top, 240 - 46) << "the edit is laid out again";
}

TEST_F(NoteWindowMenu, CaptionButtonsAndDoubleClick) {
    NoteWindow* note = Open(Sample("buttons"));
    ASSERT_NE(note, nullptr);
    HWND window = note->window;
    const int W = 300;
    // Pin: toggles top at once and saves.
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(W - 40, 10));
    EXPECT_FALSE(note->record.top);
    EXPECT_FALSE(Topmost(window));
    EXPECT_FALSE(Stored("buttons").top);
    EXPECT_FALSE(note->dragging);
    ::SendMessageW(window, WM_LBUTTONUP, 0, At(W - 40, 10));
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(W - 50, 0));
    EXPECT_TRUE(note->record.top);
    EXPECT_TRUE(Topmost(window));
    ::SendMessageW(window, WM_LBUTTONUP, 0, At(W - 50, 0));
    // A double click on the buttons does nothing more than the click.
    ::SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, At(W - 40, 10));
    ::SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, At(W - 10, 10));
    EXPECT_FALSE(note->record.rollup);
    // A double click on the caption rolls up; again, unrolls. Below the caption it does nothing.
    ::SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, At(40, 10));
    EXPECT_TRUE(note->record.rollup);
    EXPECT_EQ(HeightOf(window), 26);
    ::SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, At(40, 10));
    EXPECT_FALSE(note->record.rollup);
    EXPECT_EQ(HeightOf(window), 200);
    ::SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, At(40, 100));
    EXPECT_FALSE(note->record.rollup);
    // A press in the body is the window's default business: no drag starts.
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(4, 100));
    EXPECT_FALSE(note->dragging || note->resizing);
    ::SendMessageW(window, WM_LBUTTONUP, 0, At(4, 100));
    // Close: posted, then the window saves and goes.
    ForgetFile("buttons");
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(W - 26, 0));
    PumpMessages();
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_TRUE(InNotes("buttons"));
}

TEST_F(NoteWindowMenu, RightClickBelowTheCaptionShowsNoMenu) {
    NoteWindow* note = Open(Sample("nomenu"));
    ASSERT_NE(note, nullptr);
    // Were a menu shown, this call would not return until it closed; and no command runs.
    ::SendMessageW(note->window, WM_RBUTTONUP, 0, At(100, 26));
    ::SendMessageW(note->window, WM_RBUTTONUP, 0, At(100, 150));
    EXPECT_FALSE(InNotes("nomenu"));
}

}  // namespace
}  // namespace dj::test
