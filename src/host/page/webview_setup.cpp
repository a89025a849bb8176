// The web view's start: environment (user data folder, runtime variables), controller, settings, keys,
// zoom, the two document scripts, the page's events, and the navigation with its fallbacks.
#include <windows.h>

#include <string>

#include "host/bridge/bridge.h"
#include "host/page/page.h"
#include "host/page/page_prepare.h"
#include "host/page/page_text.h"
#include "host/window/window.h"
#include "web/page_kit.h"
#include "webview/webview.h"

namespace dj {
namespace {

std::wstring KitText(std::string_view utf8) {
    return PageTextFromUtf8(utf8);
}

void OnZoomFactorChanged(void* context, webview::Controller& controller) {
    double zoom = 0;
    if (SUCCEEDED(controller.GetZoomFactor(&zoom))) SaveZoomPermille(*static_cast<ToolHost*>(context), zoom);
}

void OnAcceleratorKeyPressed(void* /*context*/, webview::Controller& /*controller*/,
                             webview::AcceleratorKeyPressedArgs& args) {
    const bool keyDown =
        args.kind == webview::KeyEventKind::KeyDown || args.kind == webview::KeyEventKind::SystemKeyDown;
    if (IsReloadKey(keyDown, args.virtualKey, ::GetKeyState(VK_CONTROL) < 0)) args.handled = true;
}

void OnNavigationCompleted(void* context, webview::WebView& /*webview*/,
                           const webview::NavigationCompletedArgs& /*args*/) {
    auto& host = *static_cast<ToolHost*>(context);
    // Once the page has loaded, the window is shown within this shorter time even if the page never
    // reports its first frame.
    if (Revealed(host) || !host.window.mainWindow) return;
    const unsigned ms = host.config.revealAfterNavigationMs ? host.config.revealAfterNavigationMs : 1500;
    ::SetTimer(host.window.mainWindow, TIMER_REVEAL, ms, nullptr);
}

void OnWebResourceRequested(void* context, webview::WebView& /*webview*/,
                            webview::WebResourceRequestedArgs& args) {
    ServePageMediaRequest(*static_cast<ToolHost*>(context), args);
}

void OnControllerCreated(void* context, HRESULT result,
                         const std::shared_ptr<webview::Controller>& controller) {
    auto& host = *static_cast<ToolHost*>(context);
    if (FAILED(result) || !controller) {
        ReportWebViewFailure(host);
        return;
    }
    host.page.controller = controller;
    host.window.boundsValid = false;
    UpdateWebViewBounds(host);
    controller->SetIsVisible(true);
    controller->SetDefaultBackgroundColor({255, GetRValue(host.window.themeColor),
                                           GetGValue(host.window.themeColor),
                                           GetBValue(host.window.themeColor)});
    host.page.webview = controller->CoreWebView();
    if (!host.page.webview) {
        ReportWebViewFailure(host);
        return;
    }
    OnWebViewReady(host);
    webview::WebView& view = *host.page.webview;
    const std::wstring mediaFilter =
        L"https://" + std::wstring(host.config.mediaHost ? host.config.mediaHost : L"") + L"/*";
    view.AddWebResourceRequestedFilter(mediaFilter.c_str(), webview::WebResourceContext::All);
    view.AddWebResourceRequested(&OnWebResourceRequested, &host);

    webview::Settings& settings = view.GetSettings();
    settings.areDefaultContextMenusEnabled = false;
    settings.isStatusBarEnabled = false;
    settings.areDevToolsEnabled = false;

    controller->AddAcceleratorKeyPressed(&OnAcceleratorKeyPressed, &host);
    if (const auto permille = ReadZoomPermille(host)) controller->SetZoomFactor(*permille / 1000.0);
    controller->AddZoomFactorChanged(&OnZoomFactorChanged, &host);
    view.AddNavigationCompleted(&OnNavigationCompleted, &host);

    const std::wstring globals = AsWide(ToolGlobalsScript(
        AsU16(host.page.cliName), AsU16(host.page.launchArgs), AsU16(KitText(PageKitScript()))));
    view.AddScriptToExecuteOnDocumentCreated(globals.c_str(), nullptr, nullptr);
    view.AddScriptToExecuteOnDocumentCreated(AsWide(kFirstFrameScript).c_str(), nullptr, nullptr);
    view.AddWebMessageReceived(&OnPageMessage, &host);
    view.AddProcessFailed(&OnWebViewProcessFailed, &host);
    NavigateToPage(host);
}

void OnEnvironmentCreated(void* context, HRESULT result,
                          const std::shared_ptr<webview::Environment>& environment) {
    auto& host = *static_cast<ToolHost*>(context);
    if (FAILED(result) || !environment) {
        ReportWebViewFailure(host);
        return;
    }
    host.page.environment = environment;
    environment->CreateController(host.window.mainWindow, &OnControllerCreated, &host);
}

void AppendBrowserArguments(const wchar_t* extra) {
    if (extra == nullptr || *extra == 0) return;
    constexpr wchar_t kName[] = L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
    wchar_t current[4096] = {};
    const DWORD length = ::GetEnvironmentVariableW(kName, current, 4096);
    std::wstring value = length > 0 && length < 4096 ? std::wstring(current, length) : std::wstring();
    if (!value.empty()) value += L' ';
    value += extra;
    ::SetEnvironmentVariableW(kName, value.c_str());
}

}  // namespace

void NavigateToPage(ToolHost& host) {
    webview::WebView& view = *host.page.webview;
    if (!host.page.webFolder.empty()) {
        const std::wstring appHost =
            host.config.appHost && *host.config.appHost ? host.config.appHost : L"app.local";
        if (SUCCEEDED(view.SetVirtualHostNameToFolderMapping(appHost.c_str(), host.page.webFolder.c_str(),
                                                             webview::HostResourceAccessKind::Allow)) &&
            SUCCEEDED(view.Navigate((L"https://" + appHost + L"/index.html").c_str()))) {
            return;
        }
    }
    if (!host.page.text.empty()) {
        const std::wstring page =
            AsWide(PageWithInlineStyle(AsU16(host.page.text), AsU16(KitText(PageKitStyleSheet()))));
        view.NavigateToString(page.c_str());
        return;
    }
    view.NavigateToString(AsWide(ErrorPage(host.window.themeColor)).c_str());
}

void CreateWebViewEnvironment(ToolHost& host) {
    const std::wstring background = L"FF" + AsWide(ThemeColorHex(host.window.themeColor));
    ::SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", background.c_str());
    const std::wstring folder = UserDataFolderIn(LocalAppDataFolder(), host.window.dataFolderName);
    // A restart finds the arguments in the variable already.
    if (!host.page.webviewStarted) AppendBrowserArguments(host.config.extraBrowserArgs);
    if (FAILED(webview::CreateEnvironment(nullptr, folder.c_str(), &OnEnvironmentCreated, &host)))
        ReportWebViewFailure(host);
}

void ReportWebViewFailure(ToolHost& host) {
    if (host.page.webviewFailureReported) return;
    host.page.webviewFailureReported = true;
    if (host.window.mainWindow) ::PostMessageW(host.window.mainWindow, WM_HOST_WEBVIEW_FAILED, 0, 0);
}

}  // namespace dj
