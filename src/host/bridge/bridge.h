#pragma once
// The bridge part of the web tool host, as the other parts see it: the page's messages in, the answers and
// the engine's events out; with the bridge's field reader (bridge_fields.h) and its view of wide text as
// UTF-16 units (bridge_wide.h), which the runner and the page read messages with too.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <string_view>

#include "host/bridge/bridge_fields.h"
#include "host/bridge/bridge_wide.h"
#include "host/window/window.h"
#include "webview/webview.h"

namespace dj {

// The web view's WebMessageReceived handler (context: the ToolHost).
void OnPageMessage(void* context, webview::WebView& webview, const webview::WebMessageReceivedArgs& args);
// Dispatches one string message of the page by the bridge's recognition order.
void DispatchPageMessage(ToolHost& host, std::wstring_view text);
// Requests below the media host, answered from the mapped folders.
void ServePageMediaRequest(ToolHost& host, webview::WebResourceRequestedArgs& args);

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

}  // namespace dj
