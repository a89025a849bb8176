// Real note windows under Wine: where and how big they open, what they look like, their titles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "note_window_fixture.h"
#include "notewindow/monitor_work_areas.h"
#include "notewindow/note_layout.h"

namespace dj::test {
namespace {

RECT WindowRectOf(HWND window) {
    RECT r;
    ::GetWindowRect(window, &r);
    return r;
}

BYTE AlphaOf(HWND window) {
    BYTE alpha = 0;
    DWORD flags = 0;
    COLORREF key = 0;
    ::GetLayeredWindowAttributes(window, &key, &alpha, &flags);
    return alpha;
}

using NoteWindowOpen = NoteWindowTest;

TEST_F(NoteWindowOpen, OpensAtTheStoredPlaceAndSize) {
    NoteRecord r = Sample("place");
    r.x = 150;
    r.y = 160;
    r.w = 333;
    r.h = 222;
    r.alpha = 200;
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    const RECT w = WindowRectOf(note->window);
    EXPECT_EQ(w.left, 150);
    EXPECT_EQ(w.top, 160);
    EXPECT_EQ(w.right - w.left, 333);
    EXPECT_EQ(w.bottom - w.top, 222);
    EXPECT_EQ(AlphaOf(note->window), 200);
    EXPECT_TRUE(::IsWindowVisible(note->window));
    const LONG_PTR ex = ::GetWindowLongPtrW(note->window, GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_LAYERED);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(ex & WS_EX_TOPMOST) << "top is set";
    EXPECT_EQ(CountNoteWindows(), 1);
    EXPECT_EQ(FindNoteWindow("place"), note);
    EXPECT_EQ(FindNoteWindow("other"), nullptr);
    // The edit holds the text and sits at (8, 30) with the client width less 16 and height less 46.
    RECT edit;
    ::GetWindowRect(note->edit, &edit);
    ::MapWindowPoints(nullptr, note->window, reinterpret_cast<POINT*>(&edit), 2);
    EXPECT_EQ(edit.left, 8);
    EXPECT_EQ(edit.top, 30);
    EXPECT_EQ(edit.right - edit.left, 333 - 16);
    EXPECT_EQ(edit.bottom - edit.top, 222 - 46);
    wchar_t text[64] = {};
    ::GetWindowTextW(note->edit, text, 64);
    EXPECT_STREQ(text, L"便笺正文");
}

TEST_F(NoteWindowOpen, RecordWithoutSizeOrWithStrayAlphaOpensWithDefaults) {
    struct Case {
        int w, h, alpha;
        int openW, openH, openAlpha;
    } cases[] = {
        {0, 0, 20, 320, 240, 235},
        {-4, 0, 300, 320, 240, 235},
        {250, -1, 30, 250, 240, 30},
        {0, 150, 255, 320, 150, 255},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        NoteRecord r = Sample("defaults" + std::to_string(n++));
        r.w = c.w;
        r.h = c.h;
        r.alpha = c.alpha;
        NoteWindow* note = Open(r);
        ASSERT_NE(note, nullptr);
        const RECT w = WindowRectOf(note->window);
        EXPECT_EQ(w.right - w.left, c.openW);
        EXPECT_EQ(w.bottom - w.top, c.openH);
        EXPECT_EQ(AlphaOf(note->window), c.openAlpha);
        EXPECT_EQ(note->record.alpha, c.openAlpha);
        EXPECT_EQ(note->unrolledHeight, c.openH);
    }
    EXPECT_EQ(CountNoteWindows(), 4);
}

TEST_F(NoteWindowOpen, RolledUpRecordOpensAsACaptionStrip) {
    NoteRecord r = Sample("rolled");
    r.w = 280;
    r.h = 300;
    r.rollup = true;
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    const RECT w = WindowRectOf(note->window);
    EXPECT_EQ(w.right - w.left, 280);
    EXPECT_EQ(w.bottom - w.top, 26);
    EXPECT_FALSE(::IsWindowVisible(note->edit));
    EXPECT_EQ(note->unrolledHeight, 300);
}

TEST_F(NoteWindowOpen, NotTopmostWhenTopIsClear) {
    NoteRecord r = Sample("low");
    r.top = false;
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(::GetWindowLongPtrW(note->window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    note->record.top = true;
    ApplyNoteZOrder(*note);
    EXPECT_TRUE(::GetWindowLongPtrW(note->window, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(NoteWindowOpen, TitleRules) {
    struct Case {
        std::string body;
        std::wstring title;
    } cases[] = {
        {"购物清单\r\n牛奶\r\n面包", L"购物清单"},
        {"\r\n第二行", L"便笺"},
        {"", L"便笺"},
        {std::string(61, 'a'), std::wstring(60, L'a') + L"\u2026"},
        {std::string(60, 'b'), std::wstring(60, L'b')},
    };
    int n = 0;
    for (const Case& c : cases) {
        NoteWindow* note = Open(Sample("title" + std::to_string(n++), c.body));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(NoteCaptionTitle(*note), c.title);
        wchar_t text[128] = {};
        ::GetWindowTextW(note->window, text, 128);
        EXPECT_EQ(std::wstring(text), c.title) << "the window's own text is the title";
    }
}

// A note whose stored place lies entirely off every monitor opens on screen, and the corrected place is
// what its next save writes.
TEST_F(NoteWindowOpen, OffScreenNoteOpensInsideTheNearestWorkArea) {
    const std::vector<NoteRect> areas = MonitorWorkAreas();
    ASSERT_FALSE(areas.empty());
    NoteRect all = areas.front();
    for (const NoteRect& a : areas) {
        all.left = std::min(all.left, a.left);
        all.top = std::min(all.top, a.top);
        all.right = std::max(all.right, a.right);
        all.bottom = std::max(all.bottom, a.bottom);
    }
    struct Case {
        int x, y;
    } cases[] = {
        {all.right + 5000, all.bottom + 5000},
        {all.left - 5000, 100},
        {200, all.top - 3000},
        {all.right - 39, 100},  // 39 pixels of caption visible: too little
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        NoteRecord r = Sample("away" + std::to_string(n++));
        r.x = c.x;
        r.y = c.y;
        NoteWindow* note = Open(r);
        ASSERT_NE(note, nullptr);
        const RECT w = WindowRectOf(note->window);
        EXPECT_EQ(w.right - w.left, 300) << "the size is kept";
        EXPECT_EQ(w.bottom - w.top, 200);
        bool inside = false;
        for (const NoteRect& a : areas) {
            inside =
                inside || (w.left >= a.left && w.top >= a.top && w.right <= a.right && w.bottom <= a.bottom);
        }
        EXPECT_TRUE(inside) << w.left << "," << w.top;
        SaveNoteWindow(*note);
        const NoteRecord saved = Stored(r.id);
        EXPECT_EQ(saved.x, w.left);
        EXPECT_EQ(saved.y, w.top);
    }
    // A note on screen stays exactly where it was stored.
    NoteRecord r = Sample("stays");
    r.x = all.right - 40;
    r.y = all.top;
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(WindowRectOf(note->window).left, all.right - 40);
    EXPECT_EQ(WindowRectOf(note->window).top, all.top);
}

TEST_F(NoteWindowOpen, EachWindowLeavesTheListWhenDestroyed) {
    NoteWindow* a = Open(Sample("a"));
    NoteWindow* b = Open(Sample("b"));
    NoteWindow* c = Open(Sample("c"));
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(CountNoteWindows(), 3);
    ::DestroyWindow(b->window);
    EXPECT_EQ(CountNoteWindows(), 2);
    EXPECT_EQ(OpenNoteWindows()[0], a);
    EXPECT_EQ(OpenNoteWindows()[1], c);
    EXPECT_EQ(FindNoteWindow("b"), nullptr);
}

// Notes of one face, size and colour share their fonts and brushes: a thousand notes must not cost four
// thousand GDI objects, of which a process has 10,000 under Windows and Wine's table 16,384.
TEST_F(NoteWindowOpen, WindowsShareTheirFontsAndBrushes) {
    ASSERT_EQ(SharedNoteGdiObjectsForTests(), 0u);
    std::vector<NoteWindow*> notes;
    for (int i = 0; i < 50; ++i) notes.push_back(Open(Sample("same" + std::to_string(i))));
    for (const NoteWindow* note : notes) ASSERT_NE(note, nullptr);
    // A text font, a caption font, the paper's brush and the caption's.
    EXPECT_EQ(SharedNoteGdiObjectsForTests(), 4u);
    EXPECT_EQ(notes[0]->textFont, notes[49]->textFont);
    EXPECT_NE(notes[0]->textFont->Get(), nullptr);

    NoteRecord pink = Sample("pink");
    pink.color = 0xDED6FF;  // the menu's pink
    pink.fontSize = 16;
    NoteWindow* other = Open(pink);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(SharedNoteGdiObjectsForTests(), 7u) << "its own text font and brushes, the caption font shared";
    EXPECT_EQ(other->captionFont, notes[0]->captionFont);

    // A colour changed through the menu takes the shared brushes of that colour.
    RunNoteMenuCommand(*notes[3], kMenuPink);
    EXPECT_EQ(notes[3]->paperBrush, other->paperBrush) << "pink is this very colour";
    ::DestroyWindow(other->window);
    EXPECT_EQ(SharedNoteGdiObjectsForTests(), 6u) << "the pink brushes stay while a window holds them";
    for (NoteWindow* note : notes) ::DestroyWindow(note->window);
    EXPECT_EQ(SharedNoteGdiObjectsForTests(), 0u) << "nothing outlives the windows";
}

}  // namespace
}  // namespace dj::test
