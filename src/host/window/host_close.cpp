// Closing: an ordinary close hides the window; an exit request saves the preferences, shuts the runner
// down, hides the window and runs the engine's shutdown hook on a shutdown thread, and destroys the window
// when that is done or when the close time-out plus 300 ms has passed, whichever comes first.
#include "host/window/host_close.h"
#include "host/native_hook/native_hook.h"
#include "host/page/page.h"
#include "host/runner/runner.h"
#include "host/splash/splash.h"
#include "host/window/host_reveal.h"
#include "host/window/window.h"
#include "webview/webview.h"

namespace dj {
namespace {

constexpr wchar_t kPrepareCloseScript[] = L"window.__toolPrepareClose&&window.__toolPrepareClose()";

unsigned HandshakeTimeoutMs(const ToolHostConfig& config) {
    return config.closeTimeoutMs ? config.closeTimeoutMs : 1500;
}
unsigned CommandWaitMs(const ToolHostConfig& config) {
    return config.closeTimeoutMs ? config.closeTimeoutMs : 2500;
}
unsigned LastResortMs(const ToolHostConfig& config) {
    return config.closeTimeoutMs ? config.closeTimeoutMs + 300 : 2800;
}

struct ShutdownJob {
    ToolHost* host;
    HWND window;
    EngineShutdownHook hook;
};

// The shutdown thread: waits for the running control-lane command, stops the engine, tells the window.
// It touches only the runner's wait and the window handle it was given; the host outlives it.
DWORD WINAPI ShutdownThread(void* parameter) {
    ShutdownJob job = *static_cast<ShutdownJob*>(parameter);
    delete static_cast<ShutdownJob*>(parameter);
    WaitForControlTask(*job.host, CommandWaitMs(job.host->config));
    job.hook();
    if (::IsWindow(job.window)) ::PostMessageW(job.window, WM_HOST_SHUTDOWN_DONE, 0, 0);
    return 0;
}

void DestroyMainWindow(ToolHost& host) {
    if (host.window.mainWindow && ::IsWindow(host.window.mainWindow)) ::DestroyWindow(host.window.mainWindow);
}

}  // namespace

void OnHostClose(ToolHost& host) {
    switch (host.phase) {
        case HostPhase::Closing:
            return;
        case HostPhase::Starting:
        case HostPhase::Shown:
            ::ShowWindow(host.window.mainWindow, SW_HIDE);
            return;
        case HostPhase::ExitRequested:
            if (host.config.closeHandshake && host.page.webview) {
                host.phase = HostPhase::CloseAsked;
                SaveWindowPlacement(host);
                host.page.webview->ExecuteScript(kPrepareCloseScript, nullptr, nullptr);
                ::SetTimer(host.window.mainWindow, TIMER_CLOSE, HandshakeTimeoutMs(host.config), nullptr);
                return;
            }
            break;
        case HostPhase::CloseAsked:
            break;  // asked again while the page is asked: no more waiting for its answer
    }
    BeginFinalClose(host);
}

void BeginFinalClose(ToolHost& host) {
    if (host.phase == HostPhase::Closing) return;
    host.phase = HostPhase::Closing;
    host.runner.shuttingDown.exchange(true);
    const bool hasWindow = host.window.mainWindow && ::IsWindow(host.window.mainWindow);
    if (hasWindow) {
        ::KillTimer(host.window.mainWindow, TIMER_REVEAL);
        ::KillTimer(host.window.mainWindow, TIMER_CLOSE);
        ::KillTimer(host.window.mainWindow, TIMER_BROWSER_RESTART);
    }
    DestroySplashWindow(host);
    SaveWindowPlacement(host);
    double zoom = 1.0;
    if (host.page.controller && SUCCEEDED(host.page.controller->GetZoomFactor(&zoom)))
        SaveZoomPermille(host, zoom);
    ShutDownRunner(host);

    const EngineShutdownHook hook = CurrentEngineShutdownHook();
    if (!hook) {
        DestroyMainWindow(host);
        return;
    }
    auto* job = new ShutdownJob{&host, host.window.mainWindow, hook};
    HANDLE thread = ::CreateThread(nullptr, 0, ShutdownThread, job, 0, nullptr);
    if (!thread) {
        delete job;
        DestroyMainWindow(host);
        return;
    }
    ::CloseHandle(thread);  // detached: the window learns of its end by WM_HOST_SHUTDOWN_DONE
    if (hasWindow) {
        ::SetTimer(host.window.mainWindow, TIMER_CLOSE, LastResortMs(host.config), nullptr);
        // The window goes from the screen at once, while the engine saves. Under Wine without a window
        // manager a shown window takes 2 s to hide; here that overlaps the engine's work instead of
        // following it.
        ::ShowWindow(host.window.mainWindow, SW_HIDE);
    }
}

void OnHostTimer(ToolHost& host, UINT_PTR id) {
    switch (id) {
        case TIMER_REVEAL:
            ::KillTimer(host.window.mainWindow, TIMER_REVEAL);
            if (!Revealed(host)) RevealMainWindow(host);
            break;
        case TIMER_CLOSE:
            ::KillTimer(host.window.mainWindow, TIMER_CLOSE);
            if (host.phase == HostPhase::Closing) {
                DestroyMainWindow(host);
            } else {
                BeginFinalClose(host);  // the page did not answer the close handshake in time
            }
            break;
        case TIMER_LIVE_RESIZE:
            UpdateWebViewBounds(host);
            break;
        case TIMER_BROWSER_RESTART:
            RestartWebView(host);
            break;
        default:
            break;
    }
}

void OnHostShutdownDone(ToolHost& host) {
    if (!host.window.mainWindow || !::IsWindow(host.window.mainWindow)) return;
    ::KillTimer(host.window.mainWindow, TIMER_CLOSE);
    ::DestroyWindow(host.window.mainWindow);
}

void OnHostExitRequest(ToolHost& host) {
    // Before the page has painted, the start ends here: the window is revealed out of sight, so that it can
    // still be shown should the page cancel the close.
    if (host.phase == HostPhase::Starting) RevealMainWindowHidden(host);
    if (host.phase == HostPhase::Shown) host.phase = HostPhase::ExitRequested;
    ::PostMessageW(host.window.mainWindow, WM_CLOSE, 0, 0);
}

void OnHostDestroy(ToolHost& host) {
    for (UINT_PTR timer : {TIMER_REVEAL, TIMER_CLOSE, TIMER_LIVE_RESIZE, TIMER_BROWSER_RESTART})
        ::KillTimer(host.window.mainWindow, timer);
    host.window.liveResize = false;
    ::PostQuitMessage(0);
}

}  // namespace dj
