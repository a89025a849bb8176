#pragma once
// The page part of the web tool host, as the other parts see it: the page prepared from the resources, the
// web view's start and its navigation to the page, and the page's recovery when its browser ends while the
// program runs; with the page's pure text rules (page_text.h). No Windows header: the pure rules are also
// built natively.
#include "host/page/page_text.h"

namespace dj::webview {
class WebView;
struct ProcessFailedArgs;
}  // namespace dj::webview

namespace dj {

struct ToolHost;

// Page, window title and cli name from the configured resources.
void PreparePage(ToolHost& host);
// The page folder under the local application data folder when the config serves the page from a folder;
// host.page.webFolder stays empty when the page is to be loaded as a string.
void PreparePageFolder(ToolHost& host);

// Starts the web view environment for the main window; failures arrive as WM_HOST_WEBVIEW_FAILED.
void CreateWebViewEnvironment(ToolHost& host);
// Posts WM_HOST_WEBVIEW_FAILED once.
void ReportWebViewFailure(ToolHost& host);
// The navigation of the web view to the page, with its fallbacks: the page folder under the app host,
// else the page as a string with the style sheet inlined, else the error page.
void NavigateToPage(ToolHost& host);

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

}  // namespace dj
