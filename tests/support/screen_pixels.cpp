/*
 * Reads screen colours either point by point or as a rectangle copied into a ScreenCapture, which
 * can then be queried without touching the screen again.
 */
#include "support/screen_pixels.h"

#include <cstring>

namespace dj::test {

COLORREF ScreenPixel(int x, int y) {
    const HDC screen = ::GetDC(nullptr);
    const COLORREF color = ::GetPixel(screen, x, y);
    ::ReleaseDC(nullptr, screen);
    return color;
}

COLORREF ScreenPixelOfClient(HWND window, int x, int y) {
    POINT point{x, y};
    ::ClientToScreen(window, &point);
    return ScreenPixel(point.x, point.y);
}

COLORREF ScreenCapture::At(int x, int y) const {
    // Rows follow each other without gaps: at width 100, point (5, 2) is element 205. The point
    // must lie inside the capture. Red moves from the high to the low byte, so 0x00112233 becomes
    // the COLORREF 0x00332211.
    const DWORD p = pixels[static_cast<size_t>(y * width + x)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

ScreenCapture CaptureScreen(const RECT& rect) {
    ScreenCapture capture;
    capture.rect = rect;
    capture.width = rect.right - rect.left;
    capture.height = rect.bottom - rect.top;
    // An empty or inverted rectangle returns without pixels, so At must not be called on it.
    if (capture.width <= 0 || capture.height <= 0) return capture;
    capture.pixels.resize(static_cast<size_t>(capture.width * capture.height));
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = capture.width;
    info.bmiHeader.biHeight = -capture.height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, capture.width, capture.height, screen, rect.left, rect.top, SRCCOPY);
    ::GdiFlush();
    // The bits belong to the bitmap and must be copied before it is deleted. Without a bitmap the
    // pixels stay zero.
    if (bits) std::memcpy(capture.pixels.data(), bits, capture.pixels.size() * sizeof(DWORD));
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return capture;
}

ScreenCapture CaptureWindowOnScreen(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return CaptureScreen(rect);
}

}  // namespace dj::test
