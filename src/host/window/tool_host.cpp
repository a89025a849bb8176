// Window mode from start to end: single-instance check, the host object, its window, the message loop and
// the tear-down.
#include "host/window/window.h"

#include <ole2.h>
#include <shlwapi.h>

#include "host/native_hook/native_hook.h"
#include "host/page/page.h"
#include "host/runner/runner.h"
#include "host/window/host_names.h"
#include "host/window/host_single_instance.h"
#include "webview/webview.h"

namespace dj {
namespace {

std::wstring ModulePath() {
    wchar_t path[260] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, 260);
    // A return equal to the buffer size means the path was cut, so 260 counts as failure; the
    // longest path accepted is 259 units plus its terminator.
    if (length == 0 || length >= 260) return {};
    return path;
}

std::wstring TextOr(const wchar_t* text, const wchar_t* fallback) {
    return text && *text ? std::wstring(text) : std::wstring(fallback);
}

// Zero stands for "not set" and gives 5000 ms.
unsigned RevealTimeoutMs(const ToolHostConfig& config) {
    return config.revealTimeoutMs ? config.revealTimeoutMs : 5000;
}

}  // namespace

// The config copy is flat: its text pointers still point at the caller's strings, so those must
// stay valid for as long as the host reads them.
ToolHost::ToolHost(const ToolHostConfig& source) : config(source) {
    instance = config.instance ? config.instance : ::GetModuleHandleW(nullptr);
    // Comes first because the settings key, class name and data folder name are all derived from
    // it.
    window.toolName = ToolNameFromPath(ModulePath());
    window.settingsKey = HostSettingsKey(window.toolName);
    // RunToolHost builds the same name from the same inputs before any host exists. The two must
    // agree, or the single-instance check is given a class name that the window does not have.
    window.windowClassName = HostWindowClassName(config.windowClass ? config.windowClass : L"",
                                                 window.toolName, config.singleInstance);
    window.appTitle = TextOr(config.appTitle, kDefaultAppTitle);
    window.dataFolderName =
        HostDataFolderName(config.dataFolderName ? config.dataFolderName : L"", window.toolName);
    window.themeColor = config.backgroundColor;
    window.borderColor = config.backgroundColor;
    page.launchArgs = config.commandLine ? config.commandLine : L"";
    window.windowTitle = window.appTitle;  // until the page names its own
}

bool StartToolHost(ToolHost& host) {
    wchar_t folder[260] = {};
    if (::GetModuleFileNameW(nullptr, folder, 260)) ::PathRemoveFileSpecW(folder);
    host.window.exeFolder = folder;

    PreparePage(host);
    PreparePageFolder(host);
    if (!RegisterHostClasses(host)) return false;
    if (!CreateMainWindow(host)) return false;
    ::SetTimer(host.window.mainWindow, TIMER_REVEAL, RevealTimeoutMs(host.config), nullptr);
    StartRunner(host);
    CreateWebViewEnvironment(host);
    if (host.config.onStarted) host.config.onStarted();
    return true;
}

void TearDownToolHost(ToolHost& host) {
    ClearEngineHostLink();
    StopRunner(host);
    // Released from the inside out: the view, then its controller, then the environment.
    host.page.webview.reset();
    host.page.controller.reset();
    host.page.environment.reset();
    host.media.mappedFolders.clear();
    host.media.mappedBaseUrls.clear();
}

int RunToolHost(const ToolHostConfig& config) {
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // SUCCEEDED also accepts S_FALSE (already initialised on this thread), which needs its own
    // OleUninitialize just as S_OK does.
    const bool oleReady = SUCCEEDED(::OleInitialize(nullptr));

    // Checked before the host is built, so a launch that is handed over creates no window and ends
    // with code 0.
    if (config.singleInstance) {
        const std::wstring toolName = ToolNameFromPath(ModulePath());
        const std::wstring className =
            HostWindowClassName(config.windowClass ? config.windowClass : L"", toolName, true);
        if (CheckSingleInstance(SingleInstanceMutexName(toolName), className, config.commandLine) ==
            InstanceCheck::HandedOver) {
            if (oleReady) ::OleUninitialize();
            return 0;
        }
    }

    // Never freed: threads that may outlive the run (the shutdown thread, late runner threads) refer to it.
    auto* host = new ToolHost(config);
    int exitCode = 1;
    if (StartToolHost(*host)) {
        MSG message;
        // GetMessageW gives 0 for WM_QUIT and -1 for an error; the comparison ends the loop on
        // both, where a plain truth test would go on after -1.
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        exitCode = 0;
    }
    // Also runs after a failed start, so it must cope with parts that were never created. It comes
    // before OleUninitialize so that the web view objects go while OLE is still up.
    TearDownToolHost(*host);
    if (oleReady) ::OleUninitialize();
    return exitCode;
}

}  // namespace dj
