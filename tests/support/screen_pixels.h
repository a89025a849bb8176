#pragma once
// The display as a person sees it: the colour of a point, or a capture of a rectangle of the screen. Only
// suites that hold the desktop input lock look, since another suite's window may cover theirs.
#include <windows.h>

#include <vector>

namespace dj::test {

// The colour at a point of the screen.
COLORREF ScreenPixel(int x, int y);
// The colour the screen shows at a point of the window's client area.
COLORREF ScreenPixelOfClient(HWND window, int x, int y);

// The screen's pixels of a rectangle, top-down rows of 0x00RRGGBB.
struct ScreenCapture {
    RECT rect{};
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;
    // The colour at a point relative to the rectangle's top left corner.
    COLORREF At(int x, int y) const;
};

ScreenCapture CaptureScreen(const RECT& rect);
// The rectangle of the whole window, frame included.
ScreenCapture CaptureWindowOnScreen(HWND window);

}  // namespace dj::test
