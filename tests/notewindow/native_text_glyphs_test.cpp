// The Chinese of the native menus and boxes, read from the screen: the caption menu and the alarm box draw
// their labels with the system's UI fonts, which Wine must be told to back with a CJK font, or every
// character comes out as the same missing-glyph box. Each label's marks on the screen must be what its font
// draws for it, and not what the font draws for characters that no font has.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "note_window_fixture.h"
#include "support/screen_pixels.h"
#include "support/text_ink.h"

namespace dj::test {
namespace {

using NativeTextGlyphs = NoteWindowTest;

// The bounds: the same text drawn by the same font on the screen and into a bitmap agreed on every marked
// pixel in our runs; a label and its twin of boxes shared under 5% of their marks (and all of them when the
// font had no CJK backing).
constexpr double kSameText = 0.9;
constexpr double kOtherText = 0.5;

struct Reading {
    std::wstring label;
    TextInk onScreen;
    TextInk drawn;  // what the font draws for the label
    TextInk boxes;  // what the font draws for the label's twin of missing characters
};

void ExpectGlyphs(const Reading& r) {
    SCOPED_TRACE(::testing::Message() << "label of " << r.label.size() << " characters");
    ASSERT_GT(r.onScreen.Count(), 0) << "nothing drawn where the label is";
    EXPECT_LT(InkLikeness(r.drawn, r.boxes), kOtherText)
        << "the font draws these characters as its missing-glyph box: no CJK font backs it";
    EXPECT_GT(InkLikeness(r.onScreen, r.drawn), kSameText) << "the screen shows the label in its font";
    EXPECT_LT(InkLikeness(r.onScreen, r.boxes), kOtherText) << "the screen shows boxes instead of the label";
}

HWND FindThreadWindow(DWORD thread, const wchar_t* className, const wchar_t* title) {
    struct Search {
        const wchar_t* className;
        const wchar_t* title;
        HWND found = nullptr;
    } search{className, title};
    ::EnumThreadWindows(
        thread,
        [](HWND w, LPARAM context) {
            auto* s = reinterpret_cast<Search*>(context);
            wchar_t name[64] = {};
            wchar_t text[64] = {};
            ::GetClassNameW(w, name, 64);
            ::GetWindowTextW(w, text, 64);
            if (wcscmp(name, s->className) == 0 && (!s->title || wcscmp(text, s->title) == 0) &&
                ::IsWindowVisible(w)) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The screen under a rectangle once the window there has painted: its background shows at the point (a
// window shown is not yet painted, and the screen still has what was under it), and two captures in a row
// are alike.
ScreenCapture PaintedCapture(const RECT& rect, POINT paperAt, COLORREF paper) {
    ScreenCapture last = CaptureScreen(rect);
    for (int i = 0; i < 300; ++i) {
        ::Sleep(30);
        ScreenCapture next = CaptureScreen(rect);
        if (next.At(paperAt.x, paperAt.y) == paper && next.pixels == last.pixels) return next;
        last = std::move(next);
    }
    return last;
}

// Runs look on a thread of its own once the thread's window of the class (and title) is shown, then
// closes that window with close, until it is gone, so that the test cannot hang on it.
class WindowWatcher {
  public:
    WindowWatcher(const wchar_t* className, const wchar_t* title, std::function<void(HWND)> look,
                  std::function<void(HWND)> close)
        : thread_(::GetCurrentThreadId()) {
        watcher_ = std::thread([=, this] {
            HWND window = nullptr;
            // The first popup of a process can take seconds to appear on a crowded display.
            for (int i = 0; i < 3000 && !window && !stop_; ++i) {
                window = FindThreadWindow(thread_, className, title);
                if (!window) ::Sleep(10);
            }
            if (!window) return;
            seen_ = true;
            look(window);
            for (int i = 0; i < 100 && ::IsWindow(window) && ::IsWindowVisible(window); ++i) {
                close(window);
                ::Sleep(200);
            }
        });
    }
    ~WindowWatcher() { Join(); }
    WindowWatcher(const WindowWatcher&) = delete;
    WindowWatcher& operator=(const WindowWatcher&) = delete;

    void Join() {
        if (watcher_.joinable()) watcher_.join();
    }
    void Stop() { stop_ = true; }
    bool Seen() const { return seen_; }

  private:
    DWORD thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> seen_{false};
    std::thread watcher_;
};

LOGFONTW SystemFont(LOGFONTW NONCLIENTMETRICSW::*which) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    return metrics.*which;
}

TEST_F(NativeTextGlyphs, CaptionMenuLabelsAreDrawnInChinese) {
    NoteWindow* note = Open(Sample("menuglyphs"));
    ASSERT_NE(note, nullptr);
    // The menu opens at the pointer: beside the note, so that the capture reads the menu and nothing else.
    ASSERT_TRUE(::SetCursorPos(450, 130));
    HWND window = note->window;
    const LOGFONTW menuFont = SystemFont(&NONCLIENTMETRICSW::lfMenuFont);
    // Plain labels: no check mark and no submenu arrow shares their item.
    struct Item {
        UINT position;
        std::wstring label;
    };
    const Item items[] = {{3, L"折叠"}, {7, L"删除到回收站"}, {8, L"关闭便笺"}};
    std::vector<Reading> readings;
    WindowWatcher watcher(
        L"#32768", nullptr,
        [&](HWND popup) {
            const auto menu = reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0));
            RECT frame{};
            ::GetWindowRect(popup, &frame);
            RECT first{};
            ::GetMenuItemRect(nullptr, menu, 0, &first);
            const ScreenCapture capture = PaintedCapture(
                frame, {first.left - frame.left, first.top - frame.top}, ::GetSysColor(COLOR_MENU));
            for (const Item& item : items) {
                RECT rect{};
                if (!::GetMenuItemRect(nullptr, menu, item.position, &rect)) continue;
                ::OffsetRect(&rect, -frame.left, -frame.top);
                const UINT flags = DT_SINGLELINE | DT_NOPREFIX;
                readings.push_back({item.label, InkOfCapture(capture, rect),
                                    InkOfText(menuFont, item.label, flags),
                                    InkOfText(menuFont, MissingGlyphTwin(item.label), flags)});
            }
        },
        [window](HWND) { ::PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0); });
    // A right click in the caption tracks the menu for real, on this thread, until the watcher escapes it.
    ::SendMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(40, 10));
    watcher.Join();
    ASSERT_TRUE(watcher.Seen()) << "no caption menu appeared";
    ASSERT_EQ(readings.size(), std::size(items)) << "an item's place in the menu was not found";
    for (const Reading& r : readings) ExpectGlyphs(r);
    EXPECT_FALSE(InNotes("menuglyphs")) << "the menu was dismissed: nothing chosen";
}

TEST_F(NativeTextGlyphs, AlarmBoxTextIsDrawnInChinese) {
    NoteRecord r = Sample("boxglyphs", "买牛奶");
    r.alarm = "2020-01-01T08:00";
    r.top = false;
    std::vector<Reading> readings;
    WindowWatcher watcher(
        L"#32770", L"便笺提醒",
        [&](HWND box) {
            // The box's text is its one static control with text; the icon's static has none.
            HWND text = nullptr;
            for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
                wchar_t name[16] = {};
                wchar_t label[256] = {};
                ::GetClassNameW(child, name, 16);
                ::GetWindowTextW(child, label, 256);
                if (_wcsicmp(name, L"Static") == 0 && label[0]) text = child;
            }
            if (!text) return;
            wchar_t label[256] = {};
            ::GetWindowTextW(text, label, 256);
            LOGFONTW font{};
            ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(text, WM_GETFONT, 0, 0)), sizeof(font),
                         &font);
            RECT client{};
            ::GetClientRect(text, &client);
            RECT frame{};
            ::GetWindowRect(text, &frame);
            const ScreenCapture capture = PaintedCapture(frame, {0, 0}, ::GetSysColor(COLOR_3DFACE));
            // As a static control lays out its text, in a box as wide as the control.
            const UINT flags = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
            const int width = client.right + 8;
            readings.push_back({label, InkOfCapture(capture, {0, 0, capture.width, capture.height}),
                                InkOfText(font, label, flags, width),
                                InkOfText(font, MissingGlyphTwin(label), flags, width)});
        },
        [](HWND box) { ::PostMessageW(box, WM_COMMAND, IDOK, 0); });
    // The past alarm rings from the message loop once the window is open; the box is modal on this thread.
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    for (int i = 0; i < 500 && !watcher.Seen(); ++i) {
        PumpMessages();
        ::Sleep(10);
    }
    watcher.Stop();
    watcher.Join();
    ASSERT_TRUE(watcher.Seen()) << "no alarm box appeared";
    ASSERT_EQ(readings.size(), 1u) << "the box has no text";
    EXPECT_EQ(readings[0].label, L"闹钟时间到。\r\n\r\n买牛奶");
    ExpectGlyphs(readings[0]);
}

}  // namespace
}  // namespace dj::test
