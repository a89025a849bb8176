#pragma once
// The controller's child window: shows the latest frame of the page (the rest in the background colour)
// and turns the window's mouse, keyboard, IME and file-drop messages into page input for its owner.
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "webview/frame.h"
#include "webview/view_input.h"

namespace dj::webview {

class ViewWindowOwner {
  public:
    virtual void OnMouseInput(const MouseInput& input) = 0;
    // Key messages (WM_KEYDOWN ... WM_SYSCHAR) as they come; true when consumed (no default processing).
    virtual bool OnKeyMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void OnCompositionInput(const CompositionInput& input) = 0;
    virtual void OnFilesDropped(const std::vector<std::wstring>& paths, POINT point) = 0;

  protected:
    ~ViewWindowOwner() = default;
};

class ViewWindow {
  public:
    // A visible child of parent at the given rectangle; null when the window cannot be created.
    static std::unique_ptr<ViewWindow> Create(HWND parent, const RECT& bounds, COLORREF background,
                                              ViewWindowOwner* owner);
    ~ViewWindow();
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;

    HWND Handle() const { return window_; }
    void SetFrame(std::shared_ptr<const Frame> frame);
    const std::shared_ptr<const Frame>& CurrentFrame() const { return frame_; }
    void SetBackground(COLORREF color);
    // Told after a new frame has been painted (see diagnostics.h).
    void SetPaintObserver(void (*observer)(void* context, const Frame& frame), void* context);
    // Within area: the frame at the top left, the background colour beside and below it.
    void Paint(HDC dc, const RECT& area) const;

  private:
    explicit ViewWindow(ViewWindowOwner* owner) : owner_(owner) {}
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnPaint();
    void OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
    void OnWheel(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnImeComposition(WPARAM wParam, LPARAM lParam);
    void OnDropFiles(HDROP drop);

    HWND window_ = nullptr;
    ViewWindowOwner* owner_;
    std::shared_ptr<const Frame> frame_;
    COLORREF background_ = RGB(255, 255, 255);
    void (*paintObserver_)(void* context, const Frame& frame) = nullptr;
    void* paintContext_ = nullptr;
    std::uint64_t frameSerial_ = 0;
    std::uint64_t reportedSerial_ = 0;
    bool trackingLeave_ = false;
    bool composing_ = false;
};

}  // namespace dj::webview
