#include "host/window/host_single_instance.h"

#include "host/bridge/bridge.h"
#include "host/native_hook/native_hook.h"
#include "host/page/page.h"
#include "host/window/tool_host_state.h"
#include "platform/window_in_front.h"
#include "webview/webview.h"

namespace dj {
namespace {

constexpr UINT kHandOverTimeoutMs = 2000;

}  // namespace

InstanceCheck CheckSingleInstance(const std::wstring& mutexName, const std::wstring& windowClassName,
                                  const wchar_t* commandLine) {
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutexName.c_str());
    if (!mutex) return InstanceCheck::Continue;  // no check possible: run as a normal instance
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return InstanceCheck::Continue;  // ours; never closed

    HWND running = ::FindWindowW(windowClassName.c_str(), nullptr);
    if (!running) {
        // The other instance is still starting, or has no window: run as a normal instance.
        ::CloseHandle(mutex);
        return InstanceCheck::Continue;
    }
    const std::wstring args = commandLine ? commandLine : L"";
    COPYDATASTRUCT data{};
    data.dwData = COPYDATA_LAUNCH_TAG;
    data.cbData = static_cast<DWORD>((args.size() + 1) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(args.c_str());
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                          kHandOverTimeoutMs, &answer);
    BringWindowAboveNotes(running);
    ::CloseHandle(mutex);
    return InstanceCheck::HandedOver;
}

bool LaunchArgsFromCopyData(const COPYDATASTRUCT* data, std::wstring* args) {
    if (!data || data->dwData != COPYDATA_LAUNCH_TAG || !data->lpData || data->cbData < 2) return false;
    const auto* units = static_cast<const wchar_t*>(data->lpData);
    const size_t limit = data->cbData / sizeof(wchar_t);
    size_t length = 0;
    while (length < limit && units[length]) ++length;
    args->assign(units, length);
    return true;
}

void ReceiveHandOver(ToolHost& host, const COPYDATASTRUCT* data) {
    std::wstring args;
    if (!LaunchArgsFromCopyData(data, &args)) return;
    host.page.launchArgs = std::move(args);
    if (host.page.webview) {
        const std::wstring script =
            L"window.__toolLaunchArgs=" + AsWide(ScriptLiteral(AsU16(host.page.launchArgs))) + L";";
        host.page.webview->ExecuteScript(script.c_str(), nullptr, nullptr);
    }
    SendLaunchMessage(host, true);
    // A second start asks for the window: before the reveal, that wish outweighs the engine's start rule.
    if (!Revealed(host)) RequestManagerVisibility(ManagerWish::Show);
    if (host.window.mainWindow) BringWindowAboveNotes(host.window.mainWindow);
}

}  // namespace dj
