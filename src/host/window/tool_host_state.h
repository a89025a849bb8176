#pragma once
// The one host object of a window-mode process, its private window messages and timers. Created on the
// heap by RunToolHost and kept until the process ends; its fields are grouped by the part of the host that
// keeps them. Everything in it belongs to the UI thread except runner.shuttingDown, which the command
// runner's threads read.
#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "host/window/tool_host_config.h"

namespace dj {

namespace webview {
class Controller;
class Environment;
class WebView;
}  // namespace webview

// Messages posted to the main window by the other parts of the host and by the engine.
inline constexpr UINT WM_HOST_RUN_RESULT = WM_APP + 1;      // lParam: owned RunResult*
inline constexpr UINT WM_HOST_WEBVIEW_FAILED = WM_APP + 2;  // the web view could not be started
inline constexpr UINT WM_HOST_FIRST_FRAME = WM_APP + 3;     // the page has painted its first frame
inline constexpr UINT WM_HOST_CLOSE_READY = WM_APP + 4;     // the page agreed to close
inline constexpr UINT WM_HOST_SHUTDOWN_DONE = WM_APP + 5;   // the shutdown thread has stopped the engine
inline constexpr UINT WM_HOST_POST_JSON = WM_APP + 6;       // lParam: owned std::wstring* for the page
inline constexpr UINT WM_HOST_EXIT = WM_APP + 7;            // really close (the tray's exit)

// Timers of the main window.
inline constexpr UINT_PTR TIMER_REVEAL = 1;
inline constexpr UINT_PTR TIMER_CLOSE = 2;
inline constexpr UINT_PTR TIMER_LIVE_RESIZE = 3;
inline constexpr UINT_PTR TIMER_BROWSER_RESTART = 4;  // a new browser after the page's one ended

// WM_COPYDATA tag of a second instance handing its command line over ("SKTH").
inline constexpr ULONG_PTR COPYDATA_LAUNCH_TAG = 0x534B5448;

// Command runner state (queue, worker, running table); defined by the runner.
struct RunnerState;

// Where the host is in its life. The window is out of sight while Starting; an exit request (the tray's
// exit) may ask the page first (CloseAsked, back to ExitRequested when the page cancels) and ends in the
// final close (Closing). An ordinary close only hides the window and leaves the phase as it is. An exit
// request before the page has painted ends the start with the window revealed but kept out of sight.
enum class HostPhase { Starting, Shown, ExitRequested, CloseAsked, Closing };

struct ToolHost {
    explicit ToolHost(const ToolHostConfig& source);
    ToolHost(const ToolHost&) = delete;
    ToolHost& operator=(const ToolHost&) = delete;

    ToolHostConfig config;
    HINSTANCE instance = nullptr;
    HostPhase phase = HostPhase::Starting;

    // The main window, its names, its frame and its placement.
    struct Window {
        std::wstring toolName;         // from the executable's file name
        std::wstring settingsKey;      // under HKEY_CURRENT_USER
        std::wstring windowClassName;  // base class name, "." + tool name when single-instance
        std::wstring appTitle;
        std::wstring dataFolderName;
        std::wstring exeFolder;  // without trailing backslash
        std::wstring windowTitle;
        COLORREF themeColor = 0;
        COLORREF borderColor = 0;
        bool borderOverridden = false;
        HWND mainWindow = nullptr;
        bool cloaked = false;
        bool liveResize = false;
        // The window's scale as a DPI: its monitor's, from its placement on and at every WM_DPICHANGED.
        int dpi = 96;
        RECT lastBounds{};
        bool boundsValid = false;
        bool startMaximized = false;
        bool saveSize = true;
        bool savePosition = true;
    } window;

    struct Splash {
        std::wstring splashClassName;  // empty: no splash
        HWND splashWindow = nullptr;
    } splash;

    // The web view and the page it shows, with the page's recovery when its browser ends while the
    // program runs (page_recovery.cpp).
    struct Page {
        std::shared_ptr<webview::Controller> controller;
        std::shared_ptr<webview::WebView> webview;
        std::shared_ptr<webview::Environment> environment;
        std::wstring cliName;
        std::wstring text;  // the page as prepared from the resources
        std::wstring launchArgs;
        std::wstring webFolder;
        bool webviewFailureReported = false;
        bool webviewStarted = false;  // a web view came up once: later failures are recovered from, not fatal
        std::wstring pageNotice;      // painted in the window while it has no page; empty when there is one
        bool pageNoticeOffersRetry = false;
        ULONGLONG restartPeriodStart = 0;  // tick of the first restart of the current period
        int restartsInPeriod = 0;
    } page;

    struct Media {
        std::map<std::wstring, std::wstring> mappedBaseUrls;  // lower-case folder path -> base URL
        std::map<std::wstring, std::wstring> mappedFolders;   // folder key -> folder path
        int folderKeyCounter = 0;
    } media;

    struct Bridge {
        bool launchSent = false;
    } bridge;

    struct Runner {
        std::atomic<bool> shuttingDown{false};
        std::shared_ptr<RunnerState> state;
    } runner;
};

// Shown once: the reveal has happened, or the host is past it.
inline bool Revealed(const ToolHost& host) {
    return host.phase != HostPhase::Starting;
}

}  // namespace dj
