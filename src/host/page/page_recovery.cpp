// The page's recovery while the program runs. When the browser behind the page ends (it crashed, or someone
// ended it), the web view is dead for good: the window says so at once instead of showing the last frame as
// if it were alive, lets the dead objects go and starts a new browser with the page. A renderer that ended
// alone only needs the page loaded again. Restarts are rationed: a browser that keeps dying leaves the
// window with a notice that offers a retry on a click, and so does a restart that fails. The notes live on
// the engine thread and never depend on the page.
#include "host/page/page.h"
#include "host/window/window.h"
#include "webview/webview.h"

namespace dj {
namespace {

constexpr wchar_t kRestartingNotice[] = L"浏览器意外退出，正在重新载入页面…";
constexpr wchar_t kLostNotice[] =
    L"浏览器意外退出，页面未能重新载入。\n便笺仍在运行，不受影响。\n点击此处重试。";

// A new browser this soon after the old one ended: time for the old one's pipe and processes to be gone.
constexpr UINT kRestartDelayMs = 500;
// At most this many automatic restarts in this period; then the user decides.
constexpr int kRestartsPerPeriod = 3;
constexpr ULONGLONG kRestartPeriodMs = 60000;

void ShowNotice(ToolHost& host, const wchar_t* text, bool offersRetry) {
    host.page.pageNotice = text;
    host.page.pageNoticeOffersRetry = offersRetry;
    if (host.window.mainWindow) ::InvalidateRect(host.window.mainWindow, nullptr, TRUE);
}

// The dead web view's objects go; its child window with the last frame goes with the controller.
void DropWebView(ToolHost& host) {
    if (host.page.controller) host.page.controller->Close();
    host.page.webview.reset();
    host.page.controller.reset();
    host.page.environment.reset();
    host.window.boundsValid = false;
    host.bridge.launchSent = false;  // the next page is a new document and hears the launch message again
}

// True when one more restart fits this period's ration.
bool TakeRestart(ToolHost& host) {
    const ULONGLONG now = ::GetTickCount64();
    if (host.page.restartsInPeriod == 0 || now - host.page.restartPeriodStart > kRestartPeriodMs) {
        host.page.restartPeriodStart = now;
        host.page.restartsInPeriod = 0;
    }
    return ++host.page.restartsInPeriod <= kRestartsPerPeriod;
}

void GiveUp(ToolHost& host) {
    if (host.window.mainWindow) ::KillTimer(host.window.mainWindow, TIMER_BROWSER_RESTART);
    DropWebView(host);
    ShowNotice(host, kLostNotice, true);
}

void ScheduleRestart(ToolHost& host, UINT delayMs) {
    if (!host.window.mainWindow ||
        !::SetTimer(host.window.mainWindow, TIMER_BROWSER_RESTART, delayMs, nullptr)) {
        GiveUp(host);
        return;
    }
    ShowNotice(host, kRestartingNotice, false);
}

}  // namespace

void OnWebViewProcessFailed(void* context, webview::WebView& webview,
                            const webview::ProcessFailedArgs& args) {
    auto& host = *static_cast<ToolHost*>(context);
    if (host.phase == HostPhase::Closing || host.page.webview.get() != &webview)
        return;  // closing, or a web view already let go
    if (!TakeRestart(host)) {
        GiveUp(host);
        return;
    }
    if (args.kind == webview::ProcessFailedKind::RenderProcessExited) {
        host.bridge.launchSent = false;
        NavigateToPage(host);
        return;
    }
    // The objects are let go from the timer, not from inside the dead web view's own event.
    if (host.page.controller) host.page.controller->SetIsVisible(false);
    ScheduleRestart(host, kRestartDelayMs);
}

void RestartWebView(ToolHost& host) {
    if (host.window.mainWindow) ::KillTimer(host.window.mainWindow, TIMER_BROWSER_RESTART);
    if (host.phase == HostPhase::Closing) return;
    DropWebView(host);
    host.page.webviewFailureReported = false;
    CreateWebViewEnvironment(host);
}

bool ShowWebViewLost(ToolHost& host) {
    if (!host.page.webviewStarted) return false;
    GiveUp(host);
    return true;
}

void RetryWebView(ToolHost& host) {
    if (!host.page.pageNoticeOffersRetry || host.phase == HostPhase::Closing) return;
    host.page.restartsInPeriod = 0;
    TakeRestart(host);
    ScheduleRestart(host, 1);
}

void OnWebViewReady(ToolHost& host) {
    host.page.webviewStarted = true;
    if (!host.page.pageNotice.empty()) ShowNotice(host, L"", false);
}

}  // namespace dj
