#pragma once
// Rectangles and sizes in pixels for the pure layout and placement arithmetic, which builds without
// <windows.h>; callers convert at the Win32 edge.

namespace dj {

struct PlainRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PlainRect&) const = default;
};

struct PlainSize {
    int width = 0;
    int height = 0;
    bool operator==(const PlainSize&) const = default;
};

}  // namespace dj
