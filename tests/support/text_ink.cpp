#include "support/text_ink.h"

#include <algorithm>
#include <cstdlib>

namespace dj::test {
namespace {

TextInk Crop(const std::vector<std::uint8_t>& marked, int width, int height) {
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!marked[static_cast<size_t>(y * width + x)]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    TextInk ink;
    if (right < 0) return ink;
    ink.width = right - left + 1;
    ink.height = bottom - top + 1;
    ink.marked.resize(static_cast<size_t>(ink.width * ink.height));
    for (int y = 0; y < ink.height; ++y) {
        for (int x = 0; x < ink.width; ++x) {
            ink.marked[static_cast<size_t>(y * ink.width + x)] =
                marked[static_cast<size_t>((top + y) * width + left + x)];
        }
    }
    return ink;
}

int Lightness(DWORD rgb) {
    return static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF));
}

}  // namespace

int TextInk::Count() const {
    return static_cast<int>(std::count(marked.begin(), marked.end(), std::uint8_t{1}));
}

TextInk InkOfText(const LOGFONTW& font, const std::wstring& text, UINT drawFlags, int width) {
    const int height = 200;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HDC memory = ::CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HFONT handle = ::CreateFontIndirectW(&font);
    const HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
    const HGDIOBJ oldFont = ::SelectObject(memory, handle);
    RECT area{0, 0, width, height};
    ::FillRect(memory, &area, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetBkMode(memory, TRANSPARENT);
    ::SetTextColor(memory, RGB(0, 0, 0));
    RECT box{4, 4, width - 4, height - 4};
    ::DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &box, drawFlags);
    ::GdiFlush();
    std::vector<std::uint8_t> marked(static_cast<size_t>(width * height));
    const auto* pixels = static_cast<const DWORD*>(bits);
    // Half way between the paper and the ink, as for a capture.
    for (size_t i = 0; i < marked.size(); ++i) marked[i] = Lightness(pixels[i] & 0xFFFFFF) < 3 * 255 / 2;
    ::SelectObject(memory, oldFont);
    ::SelectObject(memory, oldBitmap);
    ::DeleteObject(handle);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    return Crop(marked, width, height);
}

TextInk InkOfCapture(const ScreenCapture& capture, const RECT& within) {
    const RECT r{std::max(within.left, LONG{0}), std::max(within.top, LONG{0}),
                 std::min(within.right, LONG{capture.width}), std::min(within.bottom, LONG{capture.height})};
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return {};
    const int paper = Lightness(capture.pixels[static_cast<size_t>(r.top * capture.width + r.left)]);
    std::vector<std::uint8_t> marked(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const DWORD p = capture.pixels[static_cast<size_t>((r.top + y) * capture.width + r.left + x)];
            // Dark text on a light menu or box: marked where it is darker than half way to black.
            marked[static_cast<size_t>(y * width + x)] = Lightness(p & 0xFFFFFF) < paper / 2;
        }
    }
    return Crop(marked, width, height);
}

double InkLikeness(const TextInk& a, const TextInk& b) {
    if (std::abs(a.width - b.width) > 1 || std::abs(a.height - b.height) > 1) return 0;
    const int width = std::min(a.width, b.width);
    const int height = std::min(a.height, b.height);
    int both = 0, either = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inA = a.marked[static_cast<size_t>(y * a.width + x)] != 0;
            const bool inB = b.marked[static_cast<size_t>(y * b.width + x)] != 0;
            both += inA && inB;
            either += inA || inB;
        }
    }
    return either ? static_cast<double>(both) / either : 0;
}

std::wstring MissingGlyphTwin(const std::wstring& text) {
    std::wstring twin = text;
    for (wchar_t& c : twin) {
        if (c > 0x7E) c = 0xE000;
    }
    return twin;
}

}  // namespace dj::test
