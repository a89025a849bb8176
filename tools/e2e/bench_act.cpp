/*
 * Performs one action on the manager window (a key, a click or a note update) and measures how
 * long the screen takes to show it and settle. It copies a box of screen pixels before the action,
 * then keeps copying and comparing until the box has been still for a while. Coordinates in the
 * arguments are relative to the page, whose screen rectangle is looked up first. The exit code is
 * 4 without that window, 2 for bad arguments and 3 when the update's exchange fails.
 */
#include "bench_act.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/api_client.h"
#include "api/api_pipe_name.h"
#include "bench_kit/bench_time.h"

namespace dj::bench {
namespace {

// Quiet this long after a change: the action's painting is over. The search box's caret blinks outside
// the watched box, so it does not count.
constexpr double kQuietMs = 400;
// Counted from the start of the action. A box that never changes uses all of it, as the quiet rule
// applies only after a first change.
constexpr double kGiveUpMs = 20000;

void Print(const std::string& text) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr);
}

// The manager's web view: the child window its frames are painted in.
bool PageRect(RECT& rect) {
    // The title must match exactly; without such a window the function returns false and nothing
    // is measured.
    const HWND manager = ::FindWindowW(nullptr, L"Deskjotter \u00b7 \u4fbf\u7b3a\u7ba1\u7406\u5668");
    const HWND page = manager ? ::GetWindow(manager, GW_CHILD) : nullptr;
    return page && ::GetWindowRect(page, &rect);
}

// Owns a memory bitmap of fixed size and copies the same screen rectangle into it on each Grab, so
// what is compared is what the desktop shows, not what the page believes it has drawn.
class ScreenBox {
  public:
    ScreenBox(int x, int y, int width, int height) : x_(x), y_(y), width_(width), height_(height) {
        screen_ = ::GetDC(nullptr);
        memory_ = ::CreateCompatibleDC(screen_);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height stores the rows top down. With 32 bits a pixel, rows need no padding,
        // so the bitmap is one run of width * height DWORDs.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_ = ::CreateDIBSection(screen_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        old_ = ::SelectObject(memory_, bitmap_);
    }
    // The old bitmap goes back first, because a bitmap still selected into a device context cannot
    // be deleted.
    ~ScreenBox() {
        ::SelectObject(memory_, old_);
        ::DeleteObject(bitmap_);
        ::DeleteDC(memory_);
        ::ReleaseDC(nullptr, screen_);
    }
    ScreenBox(const ScreenBox&) = delete;
    ScreenBox& operator=(const ScreenBox&) = delete;

    std::vector<DWORD> Grab() {
        ::BitBlt(memory_, 0, 0, width_, height_, screen_, x_, y_, SRCCOPY);
        ::GdiFlush();
        // GDI may batch the copy; the flush above makes it complete before the bits are read
        // directly.
        const auto* pixels = static_cast<const DWORD*>(bits_);
        return std::vector<DWORD>(pixels,
                                  pixels + static_cast<size_t>(width_) * static_cast<size_t>(height_));
    }

  private:
    int x_, y_, width_, height_;
    HDC screen_ = nullptr;
    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    void* bits_ = nullptr;
};

// Down and up go in one SendInput call, so no other input can fall between them. The key reaches
// whichever window has the keyboard focus.
void PressKey(WORD key) {
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = key;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, inputs, sizeof(INPUT));
}

void Click(int x, int y) {
    ::SetCursorPos(x, y);
    // The events carry no movement, so the click lands where SetCursorPos has just put the cursor,
    // in screen coordinates.
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, inputs, sizeof(INPUT));
}

std::string Narrow(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // The reported size includes the terminating null: "abc" gives 4 and a string of 3. A failed
    // conversion gives an empty string.
    std::string bytes(size > 0 ? static_cast<size_t>(size - 1) : 0, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// An update through the local API, sent without waiting for its answer: the engine's event to the page
// goes out while the answer travels back.
bool SendUpdate(const std::wstring& id, const std::wstring& body) {
    ApiEnvelope request;
    request.cmd = "update";
    request.args.SetString("id", Narrow(id));
    request.args.SetString("body", Narrow(body));
    ApiConnectOptions options;
    options.pipeName = PipeNameFor(L"Deskjotter");
    options.mayLaunch = false;
    options.timeoutMs = 10000;
    std::string response;
    std::wstring error;
    return ConnectAndExchange(options, request, response, error);
}

}  // namespace

int RunManagerAction(const std::vector<std::wstring>& args) {
    RECT page{};
    if (!PageRect(page)) return 4;
    if (args.size() == 2 && args[1] == L"rect") {
        char text[96];
        std::snprintf(text, sizeof text, "%ld %ld %ld %ld\r\n", page.left, page.top, page.right - page.left,
                      page.bottom - page.top);
        Print(text);
        return 0;
    }
    // The layout is shared by all kinds: 2 and 3 hold the action's operands, 4 to 7 the box. A key
    // uses only 2, yet 3 must still be present.
    if (args.size() < 8) return 2;
    const std::wstring& kind = args[1];
    const int x = _wtoi(args[4].c_str()), y = _wtoi(args[5].c_str());
    const int width = _wtoi(args[6].c_str()), height = _wtoi(args[7].c_str());
    ScreenBox box(page.left + x, page.top + y, width, height);
    // Taken before the action, so that even its first painted frame differs from it.
    std::vector<DWORD> shown = box.Grab();

    // The clock starts before the action is sent, so the time spent sending it counts too.
    const double start = NowMs();
    if (kind == L"key") {
        PressKey(static_cast<WORD>(_wtoi(args[2].c_str())));
    } else if (kind == L"click") {
        Click(page.left + _wtoi(args[2].c_str()), page.top + _wtoi(args[3].c_str()));
    } else if (kind == L"update") {
        if (!SendUpdate(args[2], args[3])) return 3;
    } else {
        return 2;
    }
    double firstAt = -1, lastAt = -1;
    for (double now = NowMs(); now - start < kGiveUpMs; now = NowMs()) {
        if (lastAt >= 0 && now - lastAt > kQuietMs) break;
        std::vector<DWORD> seen = box.Grab();
        // Compared with the previous frame, not the first, so a change back to the old picture
        // counts as well.
        if (seen != shown) {
            lastAt = NowMs();
            if (firstAt < 0) firstAt = lastAt;
            shown.swap(seen);
        }
        ::Sleep(1);
    }
    char text[64];
    // Last change first, then the first one. With changes seen 16 ms and 180 ms after the start,
    // the loop ends soon after 580 ms and prints "180.0 16.0"; without a change it prints "-1.0
    // -1.0" and still returns 0.
    std::snprintf(text, sizeof text, "%.1f %.1f\r\n", lastAt >= 0 ? lastAt - start : -1.0,
                  firstAt >= 0 ? firstAt - start : -1.0);
    Print(text);
    return 0;
}

}  // namespace dj::bench
