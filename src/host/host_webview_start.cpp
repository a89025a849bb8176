// A minimal page side for the host window until the full page bootstrap, bridge and command runner take
// this file's place: starts the web view, shows a placeholder page in the theme colour, passes the page's
// theme, border, first-frame and window-control messages to the window, and posts launch messages and
// engine events to the page. There is no command runner yet: nothing runs, nothing waits.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include "host/bridge_messages.h"
#include "host/bridge_wide.h"
#include "host/host_parts.h"
#include "host/host_window.h"
#include "host/page_text.h"
#include "webview/webview.h"

namespace dj {
namespace {

std::wstring HexColor(COLORREF color) {
    return AsWide(ThemeColorHex(color));
}

std::wstring PlaceholderPage(const ToolHost& host) {
    return L"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + host.windowTitle +
           L"</title></head><body style=\"margin:0;height:100vh;display:flex;align-items:center;"
           L"justify-content:center;font:16px sans-serif;color:#8A93A6;background:#" +
           HexColor(host.themeColor) + L"\">" + host.windowTitle + L"</body></html>";
}

std::wstring UserDataFolder(const ToolHost& host) {
    wchar_t base[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base)) && *base) {
        const std::wstring path = std::wstring(base) + L"\\" + host.dataFolderName;
        ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
        if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
    }
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + host.dataFolderName;
    ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    return path;
}

void OnWebMessage(void* context, webview::WebView&, const webview::WebMessageReceivedArgs& args) {
    auto& host = *static_cast<ToolHost*>(context);
    std::wstring text;
    if (FAILED(webview::TryGetWebMessageAsString(args, &text))) return;
    if (text.rfind(L"__theme:", 0) == 0) {
        ApplyThemeMessage(host, text);
    } else if (text.rfind(L"__border:", 0) == 0) {
        ApplyBorderMessage(host, text);
    } else if (text == L"__firstFrame") {
        if (host.mainWindow) ::PostMessageW(host.mainWindow, WM_HOST_FIRST_FRAME, 0, 0);
        SendLaunchMessage(host, false);
    } else {
        HandleWindowControl(host, text);
    }
}

void OnNavigationCompleted(void* context, webview::WebView&, const webview::NavigationCompletedArgs&) {
    auto& host = *static_cast<ToolHost*>(context);
    if (!host.revealed && host.mainWindow) {
        const unsigned ms = host.config.revealAfterNavigationMs ? host.config.revealAfterNavigationMs : 1500;
        ::SetTimer(host.mainWindow, TIMER_REVEAL, ms, nullptr);
    }
}

void OnZoomChanged(void* context, webview::Controller& controller) {
    double zoom = 1.0;
    if (SUCCEEDED(controller.GetZoomFactor(&zoom))) SaveZoomPermille(*static_cast<ToolHost*>(context), zoom);
}

void OnControllerCreated(void* context, HRESULT result, const std::shared_ptr<webview::Controller>& controller) {
    auto& host = *static_cast<ToolHost*>(context);
    if (FAILED(result) || !controller) {
        ReportWebViewFailure(host);
        return;
    }
    host.controller = controller;
    host.boundsValid = false;
    UpdateWebViewBounds(host);
    controller->SetIsVisible(true);
    controller->SetDefaultBackgroundColor(
        {255, GetRValue(host.themeColor), GetGValue(host.themeColor), GetBValue(host.themeColor)});
    host.webview = controller->CoreWebView();
    if (!host.webview) {
        ReportWebViewFailure(host);
        return;
    }
    if (const auto permille = ReadZoomPermille(host)) controller->SetZoomFactor(*permille / 1000.0);
    controller->AddZoomFactorChanged(&OnZoomChanged, &host);
    host.webview->AddNavigationCompleted(&OnNavigationCompleted, &host);
    host.webview->AddScriptToExecuteOnDocumentCreated(AsWide(kFirstFrameScript).c_str(), nullptr, nullptr);
    host.webview->AddWebMessageReceived(&OnWebMessage, &host);
    host.webview->NavigateToString(PlaceholderPage(host).c_str());
}

void OnEnvironmentCreated(void* context, HRESULT result, const std::shared_ptr<webview::Environment>& environment) {
    auto& host = *static_cast<ToolHost*>(context);
    if (FAILED(result) || !environment) {
        ReportWebViewFailure(host);
        return;
    }
    host.environment = environment;
    environment->CreateController(host.mainWindow, &OnControllerCreated, &host);
}

}  // namespace

void CreateWebViewEnvironment(ToolHost& host) {
    ::SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", (L"FF" + HexColor(host.themeColor)).c_str());
    const std::wstring folder = UserDataFolder(host);
    if (FAILED(webview::CreateEnvironment(nullptr, folder.c_str(), &OnEnvironmentCreated, &host)))
        ReportWebViewFailure(host);
}

void ReportWebViewFailure(ToolHost& host) {
    if (host.webviewFailureReported) return;
    host.webviewFailureReported = true;
    if (host.mainWindow) ::PostMessageW(host.mainWindow, WM_HOST_WEBVIEW_FAILED, 0, 0);
}

void SendLaunchMessage(ToolHost& host, bool force) {
    if (!host.webview || (!force && host.launchSent)) return;
    host.launchSent = true;
    DeliverToPage(host, AsWide(LaunchMessage(AsU16(host.launchArgs))));
}

void DeliverToPage(ToolHost& host, const std::wstring& json) {
    if (host.webview) host.webview->PostWebMessageAsJson(json.c_str());
}

bool HostEventSink(void* context, const wchar_t* json) {
    auto* host = static_cast<ToolHost*>(context);
    HWND window = host ? host->mainWindow : nullptr;
    if (!window || !::IsWindow(window) || !json) return false;
    auto* copy = new std::wstring(json);
    if (::PostMessageW(window, WM_HOST_POST_JSON, 0, reinterpret_cast<LPARAM>(copy))) return true;
    delete copy;
    return false;
}

void OnHostRunResult(ToolHost&, LPARAM) {}  // nothing submits runs yet

void OnHostPostJson(ToolHost& host, LPARAM lParam) {
    auto* text = reinterpret_cast<std::wstring*>(lParam);
    if (!text) return;
    DeliverToPage(host, *text);
    delete text;
}

void OnHostDropFiles(ToolHost&, HDROP drop) {
    ::DragFinish(drop);
}

void StartRunner(ToolHost&) {}
void ShutDownRunner(ToolHost&) {}
bool WaitForControlTask(ToolHost&, unsigned) {
    return true;
}
void StopRunner(ToolHost&) {}

}  // namespace dj
