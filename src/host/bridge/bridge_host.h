#pragma once
// The host side of the bridge: the page's messages in, the answers out.
#include <string_view>

#include "host/window/tool_host_state.h"
#include "webview/webview.h"

namespace dj {

// The web view's WebMessageReceived handler (context: the ToolHost).
void OnPageMessage(void* context, webview::WebView& webview, const webview::WebMessageReceivedArgs& args);
// Dispatches one string message of the page by the bridge's recognition order.
void DispatchPageMessage(ToolHost& host, std::wstring_view text);
// Requests below the media host, answered from the mapped folders.
void ServePageMediaRequest(ToolHost& host, webview::WebResourceRequestedArgs& args);

// The commands of the page that the bridge answers itself (bridge_commands.cpp).
void HandlePickMessage(ToolHost& host, std::wstring_view text);
void HandleOpenPathMessage(ToolHost& host, std::wstring_view text);
void HandleOpenUrlMessage(ToolHost& host, std::wstring_view text);
void HandleMapFolderMessage(ToolHost& host, std::wstring_view text);
void HandleClipboardMessage(ToolHost& host, std::wstring_view text);
void HandleWinprefMessage(ToolHost& host, std::wstring_view text);
void HandleRelaunchAdminMessage(ToolHost& host, std::wstring_view text);

// The command runner's side of the bridge (runner_host.cpp).
void SubmitRunMessage(ToolHost& host, std::wstring_view text);
void CancelRunMessage(ToolHost& host, std::wstring_view text);

}  // namespace dj
