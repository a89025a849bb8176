// Real input on the child window reaches the page: clicks at the right place, double clicks, typed text
// and CJK text through the IME, the accelerator-key event first (a handled F5 never reaches the page),
// Ctrl+wheel zoom, the system clipboard for copy, cut and paste, and files dropped on the window.
#include <windows.h>

#include <gtest/gtest.h>
#include <imm.h>
#include <shlobj.h>

#include <cstring>

#include "browser_fixture.h"
#include "platform/clipboard_text.h"
#include "support/synthetic_input.h"

namespace dj::webview::test {
namespace {

using dj::test::Key;
using dj::test::Tap;
using dj::test::TypeUnicode;

// Input at a point of the window's client area.
void MouseAt(HWND window, int x, int y, DWORD flags, DWORD data = 0) {
    POINT point{x, y};
    ::ClientToScreen(window, &point);
    dj::test::MouseAtScreen(point, flags, data);
}

void Click(HWND window, int x, int y) {
    POINT point{x, y};
    ::ClientToScreen(window, &point);
    dj::test::ClickScreen(point);
}

class WebViewBrowserInput : public BrowserFixture {
  protected:
    WebViewBrowserInput() {
        showHost_ = true;
        hostAt_ = POINT{760, 600};
    }
    void SetUp() override {
        BrowserFixture::SetUp();
        if (HasFatalFailure()) return;
        controller_->AddAcceleratorKeyPressed(&WebViewBrowserInput::OnAccelerator, this);
        controller_->AddZoomFactorChanged(&WebViewBrowserInput::OnZoom, this);
        LoadTestPage();
        if (HasFatalFailure()) return;
        ::SetForegroundWindow(host_->Handle());
        child_ = controller_->ChildWindow();
    }
    static void OnAccelerator(void* context, Controller&, AcceleratorKeyPressedArgs& args) {
        auto* self = static_cast<WebViewBrowserInput*>(context);
        if (args.kind == KeyEventKind::KeyDown) self->accelerators_.push_back(args.virtualKey);
        if (args.virtualKey == VK_F5) args.handled = true;
    }
    static void OnZoom(void* context, Controller&) {
        ++static_cast<WebViewBrowserInput*>(context)->zoomEvents_;
    }
    // Clicks into the page's text field (CSS 20..260 x 120..144) and waits until the page saw it.
    void FocusField() {
        Click(child_, 30, 130);
        ASSERT_EQ(WaitForString(L"mousedown:"), L"mousedown:30,130:0:1");
    }

    HWND child_ = nullptr;
    std::vector<UINT> accelerators_;
    int zoomEvents_ = 0;
};

TEST_F(WebViewBrowserInput, ClicksReachThePageAtTheirPlace) {
    Click(child_, 57, 41);
    EXPECT_EQ(WaitForString(L"mousedown:"), L"mousedown:57,41:0:1");
    Click(child_, 200, 150);
    Click(child_, 200, 150);
    EXPECT_EQ(WaitForString(L"dblclick:"), L"dblclick:200,150");
    // The page follows the controller's bounds: the same screen place is now 10 pixels further in.
    ASSERT_EQ(controller_->SetBounds(RECT{10, 10, kWidth, kHeight}), S_OK);
    messages_.clear();
    Click(child_, 57, 41);
    EXPECT_EQ(WaitForString(L"mousedown:"), L"mousedown:57,41:0:1");
    POINT inHost{67, 51};
    ::MapWindowPoints(host_->Handle(), child_, &inHost, 1);
    EXPECT_EQ(inHost.x, 57);
}

TEST_F(WebViewBrowserInput, TypedTextAndChineseThroughTheImeArrive) {
    FocusField();
    Tap('H', {VK_SHIFT});
    Tap('I');
    EXPECT_EQ(WaitForString(L"input:Hi"), L"input:Hi");
    TypeUnicode(L"é");
    EXPECT_EQ(WaitForString(L"input:Hié"), L"input:Hié");

    // A composition as an input method makes it: shown while composing, committed as 中文.
    const HIMC context = ::ImmGetContext(child_);
    ASSERT_NE(context, nullptr);
    ::ImmSetOpenStatus(context, TRUE);
    ASSERT_TRUE(
        ::ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<wchar_t*>(L"zhong"), 10, nullptr, 0));
    EXPECT_EQ(WaitForString(L"input:Hiézhong"), L"input:Hiézhong");
    // Its candidate list is placed under the field the page is composing in.
    CANDIDATEFORM candidates{};
    EXPECT_TRUE(PumpUntil(
        [&] {
            return ::ImmGetCandidateWindow(context, 0, &candidates) && candidates.dwStyle == CFS_CANDIDATEPOS;
        },
        5000));
    const std::wstring corner = EvalInPage(
        L"(r => Math.trunc(r.left) + ',' + Math.trunc(r.bottom))"
        L"(document.getElementById('field').getBoundingClientRect())");
    EXPECT_EQ(std::to_wstring(candidates.ptCurrentPos.x) + L"," + std::to_wstring(candidates.ptCurrentPos.y),
              corner);
    ASSERT_TRUE(
        ::ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<wchar_t*>(L"中文"), 4, nullptr, 0));
    ASSERT_TRUE(::ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
    ::ImmReleaseContext(child_, context);
    EXPECT_EQ(WaitForString(L"input:Hié中文"), L"input:Hié中文");
    EXPECT_EQ(EvalInPage(L"document.getElementById('field').value"), L"Hié中文");
    EXPECT_TRUE(handlersOnUiThread_);
}

TEST_F(WebViewBrowserInput, EditingKeysWorkAsInAnyBrowser) {
    FocusField();
    TypeUnicode(L"abc");
    ASSERT_EQ(WaitForString(L"input:abc"), L"input:abc");
    Tap(VK_BACK);
    EXPECT_EQ(WaitForString(L"input:ab"), L"input:ab");
    Tap(VK_LEFT);
    TypeUnicode(L"X");
    EXPECT_EQ(WaitForString(L"input:aXb"), L"input:aXb");
    Tap(VK_TAB);  // on to the next control, the popup button
    EXPECT_TRUE(PumpUntil([&] { return EvalInPage(L"document.activeElement.id") == L"popup"; }, 5000));
    Click(child_, 200, 230);  // into the text area
    TypeUnicode(L"x");
    Tap(VK_RETURN);
    TypeUnicode(L"y");
    ASSERT_TRUE(PumpUntil([&] {
        return EvalInPage(L"JSON.stringify(document.getElementById('area').value)") == L"\"x\\ny\"";
    }));
}

TEST_F(WebViewBrowserInput, HandledAcceleratorKeyNeverReachesThePage) {
    FocusField();
    Tap(VK_F5);  // marked handled by the host
    Tap(VK_F6);
    EXPECT_EQ(WaitForString(L"keydown:F6"), L"keydown:F6:F6");
    EXPECT_EQ(WaitForString(L"keydown:F5", 300), L"");
    EXPECT_EQ(accelerators_, (std::vector<UINT>{VK_F5, VK_F6}));
    Tap('Q');
    EXPECT_EQ(WaitForString(L"keydown:q"), L"keydown:q:KeyQ");
    EXPECT_EQ(accelerators_.size(), 2u);  // a character key is no accelerator
}

TEST_F(WebViewBrowserInput, CtrlWheelZoomsAndRaisesTheEvent) {
    Key(VK_CONTROL, false);
    MouseAt(child_, 100, 100, MOUSEEVENTF_WHEEL, WHEEL_DELTA);
    Key(VK_CONTROL, true);
    ASSERT_TRUE(PumpUntil([&] { return zoomEvents_ == 1; }));
    double zoom = 0;
    controller_->GetZoomFactor(&zoom);
    EXPECT_DOUBLE_EQ(zoom, 1.1);
    EXPECT_EQ(EvalInPage(L"devicePixelRatio.toFixed(2)"), L"1.10");
    // Without Ctrl the wheel scrolls the page instead.
    MouseAt(child_, 100, 100, MOUSEEVENTF_WHEEL, static_cast<DWORD>(-WHEEL_DELTA));
    PumpFor(200);
    EXPECT_EQ(zoomEvents_, 1);
}

TEST_F(WebViewBrowserInput, PopupsTheLayerDidNotMakeAreClosed) {
    Click(child_, 60, 215);  // the page's popup button: a click is the user gesture a popup needs
    EXPECT_EQ(WaitForString(L"popup:"), L"popup:true");
}

class WebViewBrowserClipboard : public WebViewBrowserInput {};

TEST_F(WebViewBrowserClipboard, CopyCutAndPasteUseTheSystemClipboard) {
    FocusField();
    TypeUnicode(L"abc");
    ASSERT_EQ(WaitForString(L"input:abc"), L"input:abc");
    Tap('A', {VK_CONTROL});
    Tap('C', {VK_CONTROL});
    EXPECT_TRUE(PumpUntil([&] { return ReadClipboardText(nullptr).value_or(L"") == L"abc"; }));

    ASSERT_TRUE(WriteClipboardText(nullptr, L"粘贴"));
    Tap(VK_END);
    Tap('V', {VK_CONTROL});
    EXPECT_EQ(WaitForString(L"input:abc粘贴"), L"input:abc粘贴");

    messages_.clear();
    Tap('A', {VK_CONTROL});
    Tap('X', {VK_CONTROL});
    EXPECT_EQ(WaitForString(L"input:", 10000), L"input:");
    EXPECT_TRUE(PumpUntil([&] { return ReadClipboardText(nullptr).value_or(L"") == L"abc粘贴"; }));

    // With nothing selected a copy leaves the clipboard alone.
    Tap('C', {VK_CONTROL});
    PumpFor(500);
    EXPECT_EQ(ReadClipboardText(nullptr).value_or(L""), L"abc粘贴");
}

TEST_F(WebViewBrowserInput, FilesDroppedOnTheWindowReachTheHostAsPaths) {
    const std::wstring file = folder_.Child(L"dropped note.txt");
    ASSERT_TRUE(dj::test::WriteFileBytes(file, "note"));
    const std::wstring list = file + L'\0' + L'\0';
    HGLOBAL memory =
        ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = POINT{100, 100};
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(),
                list.size() * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    ASSERT_TRUE(::PostMessageW(child_, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0));
    ASSERT_TRUE(PumpUntil([&] {
        for (const SeenMessage& m : messages_)
            if (!m.isString) return true;
        return false;
    }));
    for (const SeenMessage& m : messages_) {
        if (m.isString) continue;
        EXPECT_EQ(m.text, LR"({"type":"dropFiles","names":["dropped note.txt"]})");
        ASSERT_EQ(m.objects.size(), 1u);
        EXPECT_TRUE(m.objects[0].isFile);
        EXPECT_EQ(::lstrcmpiW(m.objects[0].path.c_str(), file.c_str()), 0) << m.objects[0].path;
    }
    EXPECT_EQ(webview_->Source(), L"https://app.local/index.html");  // the page stayed
}

}  // namespace
}  // namespace dj::webview::test
