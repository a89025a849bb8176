#pragma once
// What both backends' controllers share: the child window, bounds, visibility, zoom, background colour,
// their events, and the keyboard rules that come before the page (the accelerator-key event, the zoom
// keys, the reload keys, the clipboard keys).
#include <memory>

#include "webview/event_list.h"
#include "webview/ui_queue.h"
#include "webview/view_window.h"
#include "webview/webview.h"
#include "webview/webview_core.h"

namespace dj::webview {

class ControllerCore : public Controller, protected ViewWindowOwner {
  public:
    ControllerCore(std::shared_ptr<UiQueue> queue, HWND parent, Color background);
    ~ControllerCore() override;

    HRESULT SetBounds(const RECT& bounds) override;
    HRESULT GetBounds(RECT* bounds) const override;
    HRESULT SetIsVisible(bool visible) override;
    HRESULT GetIsVisible(bool* visible) const override;
    HRESULT SetZoomFactor(double zoom) override;
    HRESULT GetZoomFactor(double* zoom) const override;
    HRESULT SetDefaultBackgroundColor(Color color) override;
    HRESULT GetDefaultBackgroundColor(Color* color) const override;
    EventToken AddZoomFactorChanged(ZoomFactorChangedHandler handler, void* context) override;
    void RemoveZoomFactorChanged(EventToken token) override { zoomChanged_.Remove(token); }
    EventToken AddAcceleratorKeyPressed(AcceleratorKeyPressedHandler handler, void* context) override;
    void RemoveAcceleratorKeyPressed(EventToken token) override { acceleratorKey_.Remove(token); }
    std::shared_ptr<WebView> CoreWebView() override;
    HWND ParentWindow() const override { return parent_; }
    HWND ChildWindow() const override { return view_ ? view_->Handle() : nullptr; }
    HRESULT Close() override;
    ViewWindow* ChildView() const { return view_.get(); }

  protected:
    // Creates the child window over the parent's client area; false when it cannot be created.
    bool CreateView();
    void SetWebView(std::shared_ptr<WebViewCore> webview) { webview_ = std::move(webview); }
    WebViewCore* Core() const { return webview_.get(); }
    ViewWindow* View() const { return view_.get(); }
    bool IsClosed() const { return closed_; }
    // The page's scale: zoom factor times the window's DPI scale (CSS pixel -> window pixel).
    double PageScale() const;
    std::weak_ptr<ControllerCore> WeakSelf() const { return self_; }
    void SetSelf(const std::shared_ptr<ControllerCore>& self) { self_ = self; }

    // Backend hooks, on the UI thread.
    virtual void ApplyGeometry() {}  // bounds, zoom or DPI changed
    virtual void ApplyVisibility() {}
    virtual void ApplyBackground() {}
    virtual void ForwardMouse(const MouseInput& input) = 0;
    virtual void ForwardKey(const KeyInput& input) = 0;
    virtual void ForwardComposition(const CompositionInput& input) = 0;
    virtual void ForwardFiles(const std::vector<std::wstring>& paths, POINT point) = 0;
    // The key that asks for it has not been forwarded; the backend forwards it when the page may see it.
    virtual void ForwardClipboardKey(ClipboardCommand command, const KeyInput& key) = 0;
    virtual void Reload() = 0;
    virtual void OnClose() {}

    RECT bounds_{};
    bool visible_ = true;
    double zoom_ = 1.0;
    Color background_;

  private:
    void OnMouseInput(const MouseInput& input) override;
    bool OnKeyMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCompositionInput(const CompositionInput& input) override;
    void OnFilesDropped(const std::vector<std::wstring>& paths, POINT point) override;
    bool HandleBrowserKey(const KeyInput& key);
    void ChangeZoom(double zoom);

    std::shared_ptr<UiQueue> queue_;
    HWND parent_;
    std::unique_ptr<ViewWindow> view_;
    std::shared_ptr<WebViewCore> webview_;
    std::weak_ptr<ControllerCore> self_;
    EventList<ZoomFactorChangedHandler> zoomChanged_;
    EventList<AcceleratorKeyPressedHandler> acceleratorKey_;
    bool closed_ = false;
    bool suppressChar_ = false;
    wchar_t pendingHighSurrogate_ = 0;
};

COLORREF ToColorRef(Color color);

}  // namespace dj::webview
