// Closing: an ordinary close hides the window; an exit request saves the preferences, shuts the runner
// down, hides the window and runs the engine's shutdown hook on a shutdown thread, and destroys the window
// when that is done or when the close time-out plus 300 ms has passed, whichever comes first.
#include "engine/engine_host_link.h"
#include "host/splash/host_splash.h"
#include "host/window/host_parts.h"
#include "host/window/host_window.h"
#include "host/window/host_window_handlers.h"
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
    if (host.mainWindow && ::IsWindow(host.mainWindow)) ::DestroyWindow(host.mainWindow);
}

}  // namespace

void OnHostClose(ToolHost& host) {
    if (host.closing) return;
    if (!host.exitRequested) {
        ::ShowWindow(host.mainWindow, SW_HIDE);
        return;
    }
    if (host.config.closeHandshake && host.webview && !host.closeAsked) {
        host.closeAsked = true;
        SaveWindowPlacement(host);
        host.webview->ExecuteScript(kPrepareCloseScript, nullptr, nullptr);
        ::SetTimer(host.mainWindow, TIMER_CLOSE, HandshakeTimeoutMs(host.config), nullptr);
        return;
    }
    BeginFinalClose(host);
}

void BeginFinalClose(ToolHost& host) {
    if (host.closing) return;
    host.closing = true;
    host.shuttingDown.exchange(true);
    const bool hasWindow = host.mainWindow && ::IsWindow(host.mainWindow);
    if (hasWindow) {
        ::KillTimer(host.mainWindow, TIMER_REVEAL);
        ::KillTimer(host.mainWindow, TIMER_CLOSE);
        ::KillTimer(host.mainWindow, TIMER_BROWSER_RESTART);
    }
    DestroySplashWindow(host);
    SaveWindowPlacement(host);
    double zoom = 1.0;
    if (host.controller && SUCCEEDED(host.controller->GetZoomFactor(&zoom))) SaveZoomPermille(host, zoom);
    ShutDownRunner(host);

    const EngineShutdownHook hook = CurrentEngineShutdownHook();
    if (!hook) {
        DestroyMainWindow(host);
        return;
    }
    auto* job = new ShutdownJob{&host, host.mainWindow, hook};
    HANDLE thread = ::CreateThread(nullptr, 0, ShutdownThread, job, 0, nullptr);
    if (!thread) {
        delete job;
        DestroyMainWindow(host);
        return;
    }
    ::CloseHandle(thread);  // detached: the window learns of its end by WM_HOST_SHUTDOWN_DONE
    if (hasWindow) {
        ::SetTimer(host.mainWindow, TIMER_CLOSE, LastResortMs(host.config), nullptr);
        // The window goes from the screen at once, while the engine saves. Under Wine without a window
        // manager a shown window takes 2 s to hide; here that overlaps the engine's work instead of
        // following it.
        ::ShowWindow(host.mainWindow, SW_HIDE);
    }
}

void OnHostTimer(ToolHost& host, UINT_PTR id) {
    switch (id) {
        case TIMER_REVEAL:
            ::KillTimer(host.mainWindow, TIMER_REVEAL);
            if (!host.revealed) RevealMainWindow(host);
            break;
        case TIMER_CLOSE:
            ::KillTimer(host.mainWindow, TIMER_CLOSE);
            if (host.closing) {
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
    if (!host.mainWindow || !::IsWindow(host.mainWindow)) return;
    ::KillTimer(host.mainWindow, TIMER_CLOSE);
    ::DestroyWindow(host.mainWindow);
}

void OnHostExitRequest(ToolHost& host) {
    host.exitRequested = true;
    ::PostMessageW(host.mainWindow, WM_CLOSE, 0, 0);
}

void OnHostDestroy(ToolHost& host) {
    for (UINT_PTR timer : {TIMER_REVEAL, TIMER_CLOSE, TIMER_LIVE_RESIZE, TIMER_BROWSER_RESTART})
        ::KillTimer(host.mainWindow, timer);
    host.liveResize = false;
    ::PostQuitMessage(0);
}

}  // namespace dj
