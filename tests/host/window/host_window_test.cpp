// The main window in the test process on the scripted web view: creation, reveal, frame, theme and border,
// window-control words, hand-over, close and exit.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/engine_host_link.h"
#include "host/window/window.h"
#include "host_window_fixture.h"
#include "webview/webview.h"

namespace dj::test {
namespace {

using HostWindow = HostWindowFixture;

RECT WindowRectOf(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

// The same text posted as a string and as JSON counts as two different messages, so asJson has to
// match too. The control words are looked for as strings, the launch message as JSON.
size_t CountPosted(webview::scripted::Page& page, const std::wstring& text, bool asJson) {
    size_t count = 0;
    for (const auto& message : page.PostedMessages())
        if (message.text == text && message.asJson == asJson) ++count;
    return count;
}

TEST_F(HostWindow, OpensAtTheDefaultSizeCentredAndRevealsOnTheFirstFrame) {
    ASSERT_TRUE(Start());
    HWND window = host_->window.mainWindow;
    ASSERT_TRUE(window);
    const RECT rect = WindowRectOf(window);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(rect.right - rect.left, 820);
    EXPECT_EQ(rect.bottom - rect.top, 560);
    EXPECT_EQ(rect.left, (screenWidth - 820) / 2);
    EXPECT_EQ(rect.top, (screenHeight - 560) / 2);
    EXPECT_FALSE(::IsZoomed(window));
    // Whole window is client area: the page draws its own caption.
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right, 820);
    EXPECT_EQ(client.bottom, 560);

    webview::scripted::Page* page = WaitForPage();
    ASSERT_TRUE(page);
    // The web view is there, but no first frame has been reported: the splash must still stand in
    // for the main window.
    EXPECT_FALSE(Revealed(*host_));
    ASSERT_TRUE(host_->splash.splashWindow);
    EXPECT_TRUE(::IsWindowVisible(host_->splash.splashWindow));
    // The host sets its own field to null at the reveal. This copy of the handle lets the test
    // check that the window itself was destroyed, not just forgotten.
    HWND splash = host_->splash.splashWindow;
    const RECT splashRect = WindowRectOf(splash);
    EXPECT_EQ(splashRect.right - splashRect.left, 440);
    EXPECT_EQ(splashRect.bottom - splashRect.top, 196);
    // Centred over the main window, not the screen: (820 - 440) / 2 puts it 190 pixels in from the
    // left and (560 - 196) / 2 puts it 182 down.
    EXPECT_EQ(splashRect.left, rect.left + (820 - 440) / 2);
    EXPECT_EQ(splashRect.top, rect.top + (560 - 196) / 2);

    page->PostString(L"__firstFrame");
    ASSERT_TRUE(PumpUntil([&] { return Revealed(*host_); }));
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ(host_->splash.splashWindow, nullptr);
    EXPECT_FALSE(::IsWindow(splash));
    PumpFor(50);
    EXPECT_EQ(CountPosted(*page, L"__hostShown", false), 1u);
    // The launch message went to the page once, with the launch arguments.
    EXPECT_EQ(CountPosted(*page, L"{\"type\":\"launch\",\"args\":\"--first \\\"quoted\\\"\"}", true), 1u);
    // A page may report its first frame again. Neither the launch message nor "__hostShown" may be
    // repeated, so both counts stay at 1.
    page->PostString(L"__firstFrame");
    PumpFor(100);
    EXPECT_EQ(CountPosted(*page, L"{\"type\":\"launch\",\"args\":\"--first \\\"quoted\\\"\"}", true), 1u);
    EXPECT_EQ(CountPosted(*page, L"__hostShown", false), 1u);
}

TEST_F(HostWindow, WebViewFillsTheRingAndFollowsMaximise) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    RECT bounds{};
    ASSERT_TRUE(SUCCEEDED(host_->page.controller->GetBounds(&bounds)));
    EXPECT_EQ(bounds.left, 6);
    EXPECT_EQ(bounds.top, 6);
    // The ring takes 6 pixels on each side of the 820 x 560 client area: 820 - 6 = 814 and 560 - 6
    // = 554.
    EXPECT_EQ(bounds.right, 814);
    EXPECT_EQ(bounds.bottom, 554);

    webview::scripted::Page* page = webview::scripted::PageOf(*host_->page.webview);
    page->PostString(L"max");
    ASSERT_TRUE(PumpUntil([&] { return ::IsZoomed(host_->window.mainWindow) != FALSE; }));
    PumpFor(50);
    RECT client{};
    ::GetClientRect(host_->window.mainWindow, &client);
    ASSERT_TRUE(SUCCEEDED(host_->page.controller->GetBounds(&bounds)));
    // A maximised window has no ring, so the web view takes the whole client area.
    EXPECT_TRUE(::EqualRect(&bounds, &client));
    // The word toggles: sent to a maximised window it restores it, and the ring has to come back
    // with the old size.
    page->PostString(L"max");
    ASSERT_TRUE(PumpUntil([&] { return !::IsZoomed(host_->window.mainWindow); }));
    PumpFor(50);
    ASSERT_TRUE(SUCCEEDED(host_->page.controller->GetBounds(&bounds)));
    EXPECT_EQ(bounds.left, 6);
    EXPECT_EQ(bounds.right, 814);
}

TEST_F(HostWindow, HitTestingThroughTheWindow) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    HWND window = host_->window.mainWindow;
    const RECT rect = WindowRectOf(window);
    // Points relative to the window, chosen at the limits of the 6-pixel ring: y = 5 is the last
    // row of the top edge, y = 554 the first of the bottom edge, and (6, 6) the first point inside
    // both the left and top edges.
    struct Case {
        int x, y;
        LRESULT hit;
    } cases[] = {
        {0, 0, HTTOPLEFT},    {819, 0, HTTOPRIGHT}, {0, 559, HTBOTTOMLEFT}, {819, 559, HTBOTTOMRIGHT},
        {3, 300, HTLEFT},     {816, 300, HTRIGHT},  {400, 5, HTTOP},        {400, 554, HTBOTTOM},
        {400, 300, HTCLIENT}, {6, 6, HTCLIENT},
    };
    for (const Case& c : cases) {
        // WM_NCHITTEST carries screen coordinates, so the window's origin is added to each point.
        const LPARAM at = MAKELPARAM(rect.left + c.x, rect.top + c.y);
        EXPECT_EQ(::SendMessageW(window, WM_NCHITTEST, 0, at), c.hit) << c.x << "," << c.y;
    }
    ::ShowWindow(window, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(::IsZoomed(window));
    const RECT maxRect = WindowRectOf(window);
    // The corners and the left edge of a maximised window answer as client area: there is nothing
    // to resize by, and the page gets the mouse right up to the border.
    for (POINT p : {POINT{maxRect.left, maxRect.top}, POINT{maxRect.left + 2, maxRect.top + 300},
                    POINT{maxRect.right - 1, maxRect.bottom - 1}})
        EXPECT_EQ(::SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTCLIENT);
}

TEST_F(HostWindow, MinimumTrackSizeHoldsForAResize) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    HWND window = host_->window.mainWindow;
    MINMAXINFO info{};
    ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // Asked directly first, then tried out: the resize to 300 x 200 below has to end at these same
    // limits, while 1000 x 700 lies above them and is taken as it is.
    EXPECT_EQ(info.ptMinTrackSize.x, 720);
    EXPECT_EQ(info.ptMinTrackSize.y, 520);
    ::SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpFor(50);
    RECT rect = WindowRectOf(window);
    EXPECT_EQ(rect.right - rect.left, 720);
    EXPECT_EQ(rect.bottom - rect.top, 520);
    ::SetWindowPos(window, nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpFor(50);
    rect = WindowRectOf(window);
    EXPECT_EQ(rect.right - rect.left, 1000);
    EXPECT_EQ(rect.bottom - rect.top, 700);
    RECT bounds{};
    ASSERT_TRUE(SUCCEEDED(host_->page.controller->GetBounds(&bounds)));
    // The web view follows a resize made from code as well: 1000 - 6 = 994 and 700 - 6 = 694.
    EXPECT_EQ(bounds.right, 994);
    EXPECT_EQ(bounds.bottom, 694);
}

TEST_F(HostWindow, CloseHidesAndTheTrayExitClosesForReal) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    HWND window = host_->window.mainWindow;
    webview::scripted::Page* page = webview::scripted::PageOf(*host_->page.webview);
    // The page's own close button sends this word. It must hide the window and leave the host
    // running, with its phase not yet Closing.
    page->PostString(L"close");
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(window); }));
    PumpFor(100);
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_FALSE(host_->phase == HostPhase::Closing);
    // WM_CLOSE from anywhere (Alt+F4, the taskbar) only hides as well.
    ::ShowWindow(window, SW_SHOW);
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(window); }));
    EXPECT_TRUE(::IsWindow(window));

    std::atomic<int> stops{0};
    // The hook captures nothing, so it reaches the local counter through a static pointer. The
    // hook is unset again below while the counter is still alive.
    static std::atomic<int>* s_stops = nullptr;
    s_stops = &stops;
    SetEngineShutdownHook([] { s_stops->fetch_add(1); });
    const ULONGLONG start = ::GetTickCount64();
    ASSERT_TRUE(ExitAndWait());
    const ULONGLONG elapsed = ::GetTickCount64() - start;
    SetEngineShutdownHook(nullptr);
    // The engine is told to stop exactly once in the whole close.
    EXPECT_EQ(stops.load(), 1);
    EXPECT_LT(elapsed, 2000u) << "an answering engine ends the close at once";
    EXPECT_TRUE(host_->runner.shuttingDown.load());
    EXPECT_EQ(host_->window.mainWindow, nullptr);
    // Placement and zoom were saved on the way out.
    EXPECT_EQ(Setting(L"WinW").value_or(0), 820u);
    EXPECT_EQ(Setting(L"WinH").value_or(0), 560u);
    // The fallback 7 makes a missing value fail; with 0 as the fallback, "never written" would
    // look like "not maximised".
    EXPECT_EQ(Setting(L"WinMax").value_or(7), 0u);
    // The zoom is stored in thousandths, so an untouched factor of 1.0 reads 1000.
    EXPECT_EQ(Setting(L"ZoomPermille").value_or(0), 1000u);
}

TEST_F(HostWindow, ExitEndsWithinTheCloseTimeoutWhenTheEngineDoesNotAnswer) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    // The user closed (hid) the window before the tray's exit. A shown window would add Wine's wait for the
    // absent window manager to unmap it (about 2 s on Xvfb) to the measured time; Windows has no such wait.
    webview::scripted::PageOf(*host_->page.webview)->PostString(L"close");
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(host_->window.mainWindow); }));
    static HANDLE s_release = nullptr;
    // Manual reset and not signalled at first. The hook blocks on it for up to 20 s, longer than
    // the 15 s the test allows for the exit, so a close that waited for the engine would fail the
    // test.
    s_release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetEngineShutdownHook([] { ::WaitForSingleObject(s_release, 20000); });
    const ULONGLONG start = ::GetTickCount64();
    ASSERT_TRUE(ExitAndWait(15000));
    const ULONGLONG elapsed = ::GetTickCount64() - start;
    SetEngineShutdownHook(nullptr);
    ::SetEvent(s_release);  // the shutdown thread may end now; the host it refers to stays
    // The last-resort timer runs the close time-out (2500 ms) plus 300 ms.
    EXPECT_GE(elapsed, 2700u);
    // The timer is due at 2500 + 300 = 2800 ms. The lower bound gives it 100 ms of tolerance; the
    // upper one, 4300 ms, leaves room for a slow machine and is still far below the hook's 20 s.
    EXPECT_LT(elapsed, 2800u + 1500u);
}

TEST_F(HostWindow, HandOverReplacesTheLaunchArgsAndShowsTheWindow) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    HWND window = host_->window.mainWindow;
    webview::scripted::Page* page = webview::scripted::PageOf(*host_->page.webview);
    ::ShowWindow(window, SW_HIDE);
    ASSERT_FALSE(::IsWindowVisible(window));
    // The baseline for the refused messages: after all of them the page must have received nothing
    // new and the window must still be hidden.
    const size_t postedBefore = page->PostedMessages().size();

    // Each row spoils one thing: a foreign tag, no bytes, less than one wide character, or a null
    // pointer with a plausible count. Ten bytes are the five characters of "--bad" without its
    // NUL. All of them are answered with TRUE, yet the launch arguments stay as they were.
    struct Bad {
        const char* name;
        ULONG_PTR tag;
        DWORD bytes;
        bool withData;
    } bad[] = {
        {"other tag", 0x534B5449, 10, true},
        {"no bytes", COPYDATA_LAUNCH_TAG, 0, true},
        {"one byte", COPYDATA_LAUNCH_TAG, 1, true},
        {"no data", COPYDATA_LAUNCH_TAG, 10, false},
    };
    const wchar_t other[] = L"--bad";
    for (const Bad& b : bad) {
        COPYDATASTRUCT data{b.tag, b.bytes, b.withData ? const_cast<wchar_t*>(other) : nullptr};
        EXPECT_EQ(::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE) << b.name;
        EXPECT_EQ(host_->page.launchArgs, launchArgs_) << b.name;
    }
    // WM_COPYDATA without any structure must be survived too.
    EXPECT_EQ(::SendMessageW(window, WM_COPYDATA, 0, 0), TRUE);
    PumpFor(50);
    EXPECT_EQ(page->PostedMessages().size(), postedBefore);
    EXPECT_FALSE(::IsWindowVisible(window));

    // A text with a NUL inside the counted bytes stops there.
    const wchar_t args[] = L"--note \"a\\b\" \u4fbf\0ignored";
    // sizeof counts everything: 14 characters of text, the inner NUL, the seven of "ignored" and
    // the closing NUL, 23 in all or 46 bytes. Only the first 14 may become the launch arguments.
    COPYDATASTRUCT data{COPYDATA_LAUNCH_TAG, sizeof(args), const_cast<wchar_t*>(args)};
    EXPECT_EQ(::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE);
    // SendMessageW returns after the window has handled the message, so the arguments and the
    // visibility can be checked at once. What reaches the page is looked at after pumping.
    EXPECT_EQ(host_->page.launchArgs, L"--note \"a\\b\" \u4fbf");
    EXPECT_TRUE(::IsWindowVisible(window));
    PumpFor(50);
    const auto scripts = page->ExecutedScripts();
    ASSERT_FALSE(scripts.empty());
    EXPECT_EQ(scripts.back(), L"window.__toolLaunchArgs=\"--note \\\"a\\\\b\\\" \\u4fbf\";");
    EXPECT_EQ(CountPosted(*page, L"{\"type\":\"launch\",\"args\":\"--note \\\"a\\\\b\\\" \u4fbf\"}", true),
              1u);

    // An empty command line hands over one NUL: empty launch args, the launch message all the same.
    const wchar_t empty[] = L"";
    // One wide NUL is two bytes, just above the one-byte row refused earlier, so an empty command
    // line is still a valid hand-over.
    COPYDATASTRUCT none{COPYDATA_LAUNCH_TAG, sizeof(empty), const_cast<wchar_t*>(empty)};
    EXPECT_EQ(::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&none)), TRUE);
    EXPECT_EQ(host_->page.launchArgs, L"");
    PumpFor(50);
    EXPECT_EQ(CountPosted(*page, L"{\"type\":\"launch\",\"args\":\"\"}", true), 1u);
}

TEST_F(HostWindow, RevealsByTimeoutWithoutAFirstFrame) {
    // No first frame is ever posted here, so the time-out is what brings the window up.
    config_.revealTimeoutMs = 700;
    ASSERT_TRUE(Start());
    const ULONGLONG start = ::GetTickCount64();
    ASSERT_TRUE(WaitForPage());
    ASSERT_TRUE(PumpUntil([&] { return Revealed(*host_); }, 8000));
    const ULONGLONG elapsed = ::GetTickCount64() - start;
    // Passes from 600 ms on. The clock is read only after Start has returned, when the host's wait
    // may already be running, so the measured time can be shorter than 700 ms.
    EXPECT_GE(elapsed + 50, 700u - 50u);
    EXPECT_TRUE(::IsWindowVisible(host_->window.mainWindow));
    EXPECT_EQ(host_->splash.splashWindow, nullptr);
}

// A plain window of this process, shown and in the foreground, as a note being typed in is.
struct OtherWindowOfOurs {
    // Shown as soon as the object is made and destroyed when its scope ends, also when a failed
    // ASSERT leaves the function early, so it cannot disturb the foreground of the next test.
    HWND window = ::CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 200,
                                    120, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ~OtherWindowOfOurs() {
        if (window) ::DestroyWindow(window);
    }
};

// The manager comes to the front when it appears, unless the user is at work in another window of the
// program by then (a menu open, a note being typed in): that window keeps the keyboard.
class HostReveal : public HostWindow {
  protected:
    // The ASSERT macros return from the function they stand in, which must therefore be void. They
    // leave only this helper, which is why it makes up the whole body of both tests.
    void RevealWithAnotherWindowOfOurs(bool inFront) {
        // The reveal comes by time-out, as no first frame is posted. That leaves a moment between
        // the page's arrival and the reveal in which the other window can be put in front or
        // hidden.
        config_.revealTimeoutMs = 700;
        ASSERT_TRUE(Start());
        ASSERT_TRUE(WaitForPage());
        OtherWindowOfOurs other;
        ASSERT_TRUE(other.window);
        if (inFront) {
            ::SetForegroundWindow(other.window);
            // The foreground may change with a delay, so the test goes on only once the other
            // window really has it; otherwise the check after the reveal would prove nothing.
            ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == other.window; }, 5000));
        } else {
            ::ShowWindow(other.window, SW_HIDE);
        }
        ASSERT_TRUE(PumpUntil([&] { return Revealed(*host_); }, 8000));
        PumpFor(100);
        EXPECT_TRUE(::IsWindowVisible(host_->window.mainWindow));
        if (inFront) {
            EXPECT_EQ(::GetForegroundWindow(), other.window);
        } else {
            EXPECT_EQ(::GetForegroundWindow(), host_->window.mainWindow);
        }
    }
};

TEST_F(HostReveal, TakesTheForegroundWhenNothingOfOursHasIt) {
    RevealWithAnotherWindowOfOurs(false);
}

TEST_F(HostReveal, LeavesTheForegroundToAnotherWindowOfOurs) {
    RevealWithAnotherWindowOfOurs(true);
}

// Whether a lies above b in the desktop's z-order.
bool Above(HWND a, HWND b) {
    // Walks the top-level windows from the topmost down, so whichever of the two is met first lies
    // above the other. If neither is found the answer is false.
    for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        if (w == a) return true;
        if (w == b) return false;
    }
    return false;
}

bool Topmost(HWND window) {
    return (::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// Notes are topmost: the manager the user asks for (here by a second start) comes above them, stays there
// while a window of its own is in front, and leaves the band when the user turns to a note or to another
// window, behind that window.
TEST_F(HostWindow, TheWindowAskedForComesAboveTheNotesUntilTheUserTurnsElsewhere) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    HWND manager = host_->window.mainWindow;
    HWND note = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", L"note", WS_POPUP | WS_VISIBLE,
                                  100, 100, 320, 240, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(note);
    OtherWindowOfOurs other;
    ASSERT_TRUE(other.window);
    // Stands for a second start without arguments: an empty command line is enough to ask for the
    // window.
    const auto handOver = [&] {
        const wchar_t args[] = L"";
        COPYDATASTRUCT data{COPYDATA_LAUNCH_TAG, sizeof(args), const_cast<wchar_t*>(args)};
        ::SendMessageW(manager, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        PumpFor(100);
    };
    const auto turnTo = [&](HWND window) {
        ::SetForegroundWindow(window);
        // Waits for the switch itself, then pumps a little longer so that the manager can react to
        // losing the front.
        PumpUntil([&] { return ::GetForegroundWindow() == window; }, 5000);
        PumpFor(100);
    };

    // The starting point: with the note in front, the manager lies below it, so the hand-over has
    // something to change.
    turnTo(note);
    ASSERT_TRUE(Above(note, manager));
    handOver();
    EXPECT_EQ(::GetForegroundWindow(), manager);
    EXPECT_TRUE(Topmost(manager));
    EXPECT_TRUE(Above(manager, note)) << "the manager asked for stays under the note";

    // With WS_POPUP the manager passed as parent becomes the owner. Turning to this window
    // deactivates the manager too, but must not count as turning elsewhere.
    HWND owned = ::CreateWindowExW(0, L"STATIC", L"owned", WS_POPUP | WS_VISIBLE, 150, 150, 100, 60, manager,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(owned);
    turnTo(owned);
    EXPECT_TRUE(Topmost(manager)) << "its own window in front took the manager out of the band";
    ::DestroyWindow(owned);

    // First way out of the topmost band: the user turns to a note, which is topmost itself and
    // ends above the manager.
    turnTo(note);
    EXPECT_FALSE(Topmost(manager));
    EXPECT_TRUE(Above(note, manager));

    handOver();
    ASSERT_TRUE(Topmost(manager));
    // Second way out: an ordinary window. Merely dropping the topmost state would put the manager
    // at the head of the ordinary windows, above the one just activated, so it has to go behind
    // that one. From the top, the order is then note, other window, manager.
    turnTo(other.window);
    EXPECT_FALSE(Topmost(manager));
    EXPECT_TRUE(Above(other.window, manager)) << "the manager left the band over the window turned to";
    EXPECT_TRUE(Above(note, manager));
    ::DestroyWindow(note);
}

TEST_F(HostWindow, ACompletedNavigationShortensTheRevealWait) {
    // The general time-out lies far beyond the 8 s the test waits, so a reveal in that time can
    // only come from the 300 ms wait that follows a completed navigation.
    config_.revealTimeoutMs = 30000;
    config_.revealAfterNavigationMs = 300;
    ASSERT_TRUE(Start());
    webview::scripted::Page* page = WaitForPage();
    ASSERT_TRUE(page);
    PumpFor(100);
    // Without a completed navigation the short wait must not have started.
    EXPECT_FALSE(Revealed(*host_));
    page->CompleteNavigation();
    ASSERT_TRUE(PumpUntil([&] { return Revealed(*host_); }, 8000));
}

}  // namespace
}  // namespace dj::test

namespace dj::test {
namespace {

void SendMouse(DWORD flags, int x, int y) {
    // Absolute coordinates over the primary screen, 0..65535.
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Dividing by the size less one maps the last pixel to exactly 65535. On a screen 1920 wide, x
    // = 0 gives 0, x = 960 gives 32784 and x = 1919 gives 65535.
    input.mi.dx = static_cast<LONG>((x * 65535LL) / (::GetSystemMetrics(SM_CXSCREEN) - 1));
    input.mi.dy = static_cast<LONG>((y * 65535LL) / (::GetSystemMetrics(SM_CYSCREEN) - 1));
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &input, sizeof(input));
}

// A drag of the bottom-right corner with the mouse, far past the minimum: the window stops at 720 x 520.
TEST_F(HostWindow, DraggingTheCornerStopsAtTheMinimumSize) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    HWND window = host_->window.mainWindow;
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    PumpFor(100);
    const RECT before = WindowRectOf(window);
    // The rectangle's right and bottom lie just outside the window, so two less is one pixel in
    // from the last one, well within the 6-pixel corner.
    const int fromX = before.right - 2, fromY = before.bottom - 2;
    SendMouse(MOUSEEVENTF_MOVE, fromX, fromY);
    PumpFor(100);
    // Makes sure the press will land on the resize corner; anywhere else the drag would not size
    // the window.
    ASSERT_EQ(::SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(fromX, fromY)), HTBOTTOMRIGHT);
    SendMouse(MOUSEEVENTF_LEFTDOWN, fromX, fromY);
    // Ten steps move the corner 600 left and 450 up, which without a limit would leave 220 x 110.
    // The button is released where the last step ended.
    for (int step = 1; step <= 10; ++step) SendMouse(MOUSEEVENTF_MOVE, fromX - step * 60, fromY - step * 45);
    SendMouse(MOUSEEVENTF_LEFTUP, fromX - 600, fromY - 450);
    ASSERT_TRUE(PumpUntil(
        [&] {
            const RECT now = WindowRectOf(window);
            // The size alone is not enough, since it already changes during the drag. The high bit
            // of GetAsyncKeyState tells that the button is still down.
            return now.right - now.left < 820 && !(::GetAsyncKeyState(VK_LBUTTON) & 0x8000);
        },
        10000));
    PumpFor(200);
    const RECT after = WindowRectOf(window);
    // Only the dragged corner moves: when the minimum stops the size, the window must not be
    // pushed along with the mouse.
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, 720);
    EXPECT_EQ(after.bottom - after.top, 520);
    // The drag ended (WM_EXITSIZEMOVE): the web view follows and the size is saved.
    RECT bounds{};
    ASSERT_TRUE(SUCCEEDED(host_->page.controller->GetBounds(&bounds)));
    // The ring is kept at the minimum size: 720 - 6 = 714 and 520 - 6 = 514.
    EXPECT_EQ(bounds.right, 714);
    EXPECT_EQ(bounds.bottom, 514);
    EXPECT_EQ(Setting(L"WinW").value_or(0), 720u);
    EXPECT_FALSE(host_->window.liveResize);
}

}  // namespace
}  // namespace dj::test
