#pragma once
// What the window and the run of the host call on the host's page side: the web view's start, the bridge
// to the page and the command runner. The window side (host_window.h) calls these and nothing else of them.
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "host/window/tool_host_state.h"

namespace dj::webview {
class WebView;
struct ProcessFailedArgs;
}  // namespace dj::webview

namespace dj {

// Starts the web view environment for the main window; failures arrive as WM_HOST_WEBVIEW_FAILED.
void CreateWebViewEnvironment(ToolHost& host);
// Posts WM_HOST_WEBVIEW_FAILED once.
void ReportWebViewFailure(ToolHost& host);

// The page's recovery (page_recovery.cpp). The handler of every web view's process-failed event: a dead
// browser is replaced after a moment (TIMER_BROWSER_RESTART runs RestartWebView), a dead renderer gets the
// page again, and too many of either leave a notice in the window that offers a retry.
void OnWebViewProcessFailed(void* context, webview::WebView& webview, const webview::ProcessFailedArgs& args);
void RestartWebView(ToolHost& host);
// A web view came up: the notice, if any, goes.
void OnWebViewReady(ToolHost& host);
// WM_HOST_WEBVIEW_FAILED after a web view had come up once: the window says the page did not come back
// instead of ending the program. False when no web view ever came up.
bool ShowWebViewLost(ToolHost& host);
// A click on a notice that offers a retry.
void RetryWebView(ToolHost& host);

// Sends {"type":"launch","args":...} to the page: once, or again with force.
void SendLaunchMessage(ToolHost& host, bool force);
// Posts a JSON text to the page when there is a web view; dropped otherwise.
void DeliverToPage(ToolHost& host, const std::wstring& json);
// The engine's event sink (context: the ToolHost); callable from any thread.
bool HostEventSink(void* context, const wchar_t* json);
// WM_HOST_RUN_RESULT and WM_HOST_POST_JSON: deliver and free what lParam owns.
void OnHostRunResult(ToolHost& host, LPARAM lParam);
void OnHostPostJson(ToolHost& host, LPARAM lParam);
// WM_DROPFILES: the dropped paths go to the page.
void OnHostDropFiles(ToolHost& host, HDROP drop);

// The command runner's life: started before the message loop, shut down by the final close, stopped after
// the loop; WaitForControlTask is true when no control-lane command is executing any more.
void StartRunner(ToolHost& host);
void ShutDownRunner(ToolHost& host);
bool WaitForControlTask(ToolHost& host, unsigned limitMs);
void StopRunner(ToolHost& host);

}  // namespace dj
