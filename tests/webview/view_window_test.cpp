// The child window that shows the page's frames: a frame that names the frame on screen as its base has
// only its changed rows painted again, and the screen then shows the whole new frame; a frame whose base
// is another one is painted whole; a frame that changed nothing is still reported as painted.
#include <gtest/gtest.h>

#include <memory>

#include "support/screen_pixels.h"
#include "webview/view_window.h"
#include "webview_test_support.h"

namespace dj::webview::test {
namespace {

constexpr int kWidth = 60, kHeight = 40;

class NoInput : public ViewWindowOwner {
  public:
    void OnMouseInput(const MouseInput&) override {}
    bool OnKeyMessage(UINT, WPARAM, LPARAM) override { return false; }
    void OnCompositionInput(const CompositionInput&) override {}
    void OnFilesDropped(const std::vector<std::wstring>&, POINT) override {}
};

// A frame of one colour with a band of rows in another, said to differ from frame `base` in [top, bottom).
std::shared_ptr<const Frame> MakeFrame(std::uint64_t serial, std::uint64_t base, std::uint32_t colour,
                                       std::uint32_t bandColour, int bandTop, int bandBottom, int top,
                                       int bottom) {
    auto frame = std::make_shared<Frame>();
    frame->width = kWidth;
    frame->height = kHeight;
    frame->pixels.assign(static_cast<size_t>(kWidth * kHeight), colour);
    for (int y = bandTop; y < bandBottom; ++y)
        for (int x = 0; x < kWidth; ++x) frame->pixels[static_cast<size_t>(y * kWidth + x)] = bandColour;
    frame->serial = serial;
    frame->base = base;
    frame->changedTop = top;
    frame->changedBottom = bottom;
    return frame;
}

TEST(WebViewViewWindow, PaintsTheChangedRowsOfAFrameAndAllOfAnUnrelatedOne) {
    constexpr std::uint32_t kBlue = 0xFF0000FF, kRed = 0xFFFF0000, kGreen = 0xFF00C000;
    HostWindow host(700, 80, kWidth + 20, kHeight + 20, true);
    NoInput owner;
    const auto view =
        ViewWindow::Create(host.Handle(), RECT{10, 10, 10 + kWidth, 10 + kHeight}, RGB(0, 0, 0), &owner);
    ASSERT_TRUE(view);
    int painted = 0;
    view->SetPaintObserver([](void* context, const Frame&) { ++*static_cast<int*>(context); }, &painted);
    const auto shows = [&](int y, COLORREF colour) {
        return dj::test::ScreenPixelOfClient(view->Handle(), 30, y) == colour;
    };

    const struct {
        const char* name;
        std::shared_ptr<const Frame> frame;
        struct Row {
            int y;
            COLORREF colour;
        } rows[3];
    } steps[] = {
        {"the first frame",
         MakeFrame(1, 0, kBlue, kBlue, 0, 0, 0, kHeight),
         {{2, RGB(0, 0, 255)}, {15, RGB(0, 0, 255)}, {35, RGB(0, 0, 255)}}},
        {"a band of rows changes",
         MakeFrame(2, 1, kBlue, kRed, 10, 20, 10, 20),
         {{2, RGB(0, 0, 255)}, {15, RGB(255, 0, 0)}, {35, RGB(0, 0, 255)}}},
        // Its base is a frame that never reached the view: what it says changed is not to be trusted.
        {"a frame of another base",
         MakeFrame(4, 3, kGreen, kGreen, 0, 0, 0, 1),
         {{2, RGB(0, 0xC0, 0)}, {15, RGB(0, 0xC0, 0)}, {35, RGB(0, 0xC0, 0)}}},
        {"nothing changes",
         MakeFrame(5, 4, kGreen, kGreen, 0, 0, 0, 0),
         {{2, RGB(0, 0xC0, 0)}, {15, RGB(0, 0xC0, 0)}, {35, RGB(0, 0xC0, 0)}}},
    };
    for (const auto& step : steps) {
        const int before = painted;
        view->SetFrame(step.frame);
        ASSERT_TRUE(PumpUntil([&] { return painted > before; }, 5000)) << step.name << ": never painted";
        for (const auto& row : step.rows)
            EXPECT_TRUE(PumpUntil([&] { return shows(row.y, row.colour); }, 2000))
                << step.name << ", row " << row.y << ": " << std::hex
                << dj::test::ScreenPixelOfClient(view->Handle(), 30, row.y);
    }
}

}  // namespace
}  // namespace dj::webview::test
