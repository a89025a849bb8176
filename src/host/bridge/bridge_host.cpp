// The page's messages by the bridge's recognition order, and everything that goes back to the page:
// answers, run results, engine events, launch arguments and dropped files.
#include "host/bridge/bridge.h"

#include <shellapi.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/bridge/bridge_commands.h"
#include "host/bridge/bridge_fields.h"
#include "host/bridge/bridge_messages.h"
#include "host/bridge/bridge_wide.h"
#include "host/media/media.h"
#include "host/runner/runner.h"
#include "host/window/window.h"
#include "platform/dropped_files.h"

namespace dj {
namespace {

void HandleDroppedObjects(ToolHost& host, const webview::WebMessageReceivedArgs& args) {
    std::vector<std::u16string> paths;
    for (const auto& object : args.additionalObjects) {
        if (object.isFile && !object.path.empty()) paths.emplace_back(AsU16(object.path));
    }
    if (!paths.empty()) DeliverToPage(host, AsWide(DropMessage(paths)));
}

}  // namespace

void OnPageMessage(void* context, webview::WebView& /*webview*/,
                   const webview::WebMessageReceivedArgs& args) {
    auto& host = *static_cast<ToolHost*>(context);
    // A page message must never take the UI thread down: a text too large for memory is dropped.
    try {
        std::wstring text;
        if (SUCCEEDED(webview::TryGetWebMessageAsString(args, &text))) {
            DispatchPageMessage(host, text);
            return;
        }
        if (ReadTextField(AsU16(args.json), u"type") == u"dropFiles") HandleDroppedObjects(host, args);
    } catch (const std::bad_alloc&) {
    }
}

void DispatchPageMessage(ToolHost& host, std::wstring_view text) {
    switch (ClassifyPageMessage(AsU16(text))) {
        case PageMessageKind::Theme:
            ApplyThemeMessage(host, text);
            return;
        case PageMessageKind::Border:
            ApplyBorderMessage(host, text);
            return;
        case PageMessageKind::FirstFrame:
            if (host.window.mainWindow) ::PostMessageW(host.window.mainWindow, WM_HOST_FIRST_FRAME, 0, 0);
            SendLaunchMessage(host, false);
            return;
        case PageMessageKind::WindowControl:
            HandleWindowControl(host, text);
            return;
        case PageMessageKind::Run:
            SubmitRunMessage(host, text);
            return;
        case PageMessageKind::Cancel:
            CancelRunMessage(host, text);
            return;
        case PageMessageKind::Pick:
            HandlePickMessage(host, text);
            return;
        case PageMessageKind::OpenPath:
            HandleOpenPathMessage(host, text);
            return;
        case PageMessageKind::OpenUrl:
            HandleOpenUrlMessage(host, text);
            return;
        case PageMessageKind::MapFolder:
            HandleMapFolderMessage(host, text);
            return;
        case PageMessageKind::Clipboard:
            HandleClipboardMessage(host, text);
            return;
        case PageMessageKind::Winpref:
            HandleWinprefMessage(host, text);
            return;
        case PageMessageKind::RelaunchAdmin:
            HandleRelaunchAdminMessage(host, text);
            return;
        case PageMessageKind::Other:
            if (host.config.messageHandler) {
                const std::wstring copy(text);
                host.config.messageHandler(host.config.messageHandlerContext, copy.c_str());
            }
            return;
    }
}

void ServePageMediaRequest(ToolHost& host, webview::WebResourceRequestedArgs& args) {
    ServeMappedMedia(host, args);
}

void DeliverToPage(ToolHost& host, const std::wstring& json) {
    if (host.page.webview) host.page.webview->PostWebMessageAsJson(json.c_str());
}

void SendLaunchMessage(ToolHost& host, bool force) {
    if (!host.page.webview || (!force && host.bridge.launchSent)) return;
    host.bridge.launchSent = true;
    DeliverToPage(host, AsWide(LaunchMessage(AsU16(host.page.launchArgs))));
}

bool HostEventSink(void* context, const wchar_t* json) {
    auto* host = static_cast<ToolHost*>(context);
    HWND window = host ? host->window.mainWindow : nullptr;
    if (!window || !::IsWindow(window) || !json) return false;
    std::wstring* copy = new (std::nothrow) std::wstring();
    if (!copy) return false;
    try {
        copy->assign(json);
    } catch (const std::bad_alloc&) {
        delete copy;
        return false;
    }
    if (::PostMessageW(window, WM_HOST_POST_JSON, 0, reinterpret_cast<LPARAM>(copy))) return true;
    delete copy;
    return false;
}

void OnHostRunResult(ToolHost& host, LPARAM lParam) {
    std::unique_ptr<RunResult> result(reinterpret_cast<RunResult*>(lParam));
    if (!result || !host.page.webview || !host.window.mainWindow) return;
    try {
        const std::u16string message = RunResultMessage(AsU16(result->id), result->code, AsU16(result->out),
                                                        result->canceled, result->timeout);
        result.reset();  // the output is in the message now; its memory goes back before the page's copy
        host.page.webview->PostWebMessageAsJson(reinterpret_cast<const wchar_t*>(message.c_str()));
    } catch (const std::bad_alloc&) {
    }
}

void OnHostPostJson(ToolHost& host, LPARAM lParam) {
    std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(lParam));
    if (text) DeliverToPage(host, *text);
}

void OnHostDropFiles(ToolHost& host, HDROP drop) {
    std::vector<std::u16string> paths;
    for (const std::wstring& path : DroppedFilePaths(drop)) paths.emplace_back(AsU16(path));
    ::DragFinish(drop);
    DeliverToPage(host, AsWide(DropMessage(paths)));
}

}  // namespace dj
