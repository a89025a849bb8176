// The page's recovery while the program runs. When the browser behind the page ends (it crashed, or someone
// ended it), the web view is dead for good: the window says so at once instead of showing the last frame as
// if it were alive, lets the dead objects go and starts a new browser with the page. A renderer that ended
// alone only needs the page loaded again. Restarts are rationed: a browser that keeps dying leaves the
// window with a notice that offers a retry on a click, and so does a restart that fails. The notes live on
// the engine thread and never depend on the page.
#include "host/page/webview_setup.h"
#include "host/window/host_parts.h"
#include "host/window/host_window.h"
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
    host.pageNotice = text;
    host.pageNoticeOffersRetry = offersRetry;
    if (host.mainWindow) ::InvalidateRect(host.mainWindow, nullptr, TRUE);
}

// The dead web view's objects go; its child window with the last frame goes with the controller.
void DropWebView(ToolHost& host) {
    if (host.controller) host.controller->Close();
    host.webview.reset();
    host.controller.reset();
    host.environment.reset();
    host.boundsValid = false;
    host.launchSent = false;  // the next page is a new document and hears the launch message again
}

// True when one more restart fits this period's ration.
bool TakeRestart(ToolHost& host) {
    const ULONGLONG now = ::GetTickCount64();
    if (host.restartsInPeriod == 0 || now - host.restartPeriodStart > kRestartPeriodMs) {
        host.restartPeriodStart = now;
        host.restartsInPeriod = 0;
    }
    return ++host.restartsInPeriod <= kRestartsPerPeriod;
}

void GiveUp(ToolHost& host) {
    if (host.mainWindow) ::KillTimer(host.mainWindow, TIMER_BROWSER_RESTART);
    DropWebView(host);
    ShowNotice(host, kLostNotice, true);
}

void ScheduleRestart(ToolHost& host, UINT delayMs) {
    if (!host.mainWindow || !::SetTimer(host.mainWindow, TIMER_BROWSER_RESTART, delayMs, nullptr)) {
        GiveUp(host);
        return;
    }
    ShowNotice(host, kRestartingNotice, false);
}

}  // namespace

void OnWebViewProcessFailed(void* context, webview::WebView& webview,
                            const webview::ProcessFailedArgs& args) {
    auto& host = *static_cast<ToolHost*>(context);
    if (host.closing || host.webview.get() != &webview) return;  // closing, or a web view already let go
    if (!TakeRestart(host)) {
        GiveUp(host);
        return;
    }
    if (args.kind == webview::ProcessFailedKind::RenderProcessExited) {
        host.launchSent = false;
        NavigateToPage(host);
        return;
    }
    // The objects are let go from the timer, not from inside the dead web view's own event.
    if (host.controller) host.controller->SetIsVisible(false);
    ScheduleRestart(host, kRestartDelayMs);
}

void RestartWebView(ToolHost& host) {
    if (host.mainWindow) ::KillTimer(host.mainWindow, TIMER_BROWSER_RESTART);
    if (host.closing) return;
    DropWebView(host);
    host.webviewFailureReported = false;
    CreateWebViewEnvironment(host);
}

bool ShowWebViewLost(ToolHost& host) {
    if (!host.webviewStarted) return false;
    GiveUp(host);
    return true;
}

void RetryWebView(ToolHost& host) {
    if (!host.pageNoticeOffersRetry || host.closing) return;
    host.restartsInPeriod = 0;
    TakeRestart(host);
    ScheduleRestart(host, 1);
}

void OnWebViewReady(ToolHost& host) {
    host.webviewStarted = true;
    if (!host.pageNotice.empty()) ShowNotice(host, L"", false);
}

}  // namespace dj
