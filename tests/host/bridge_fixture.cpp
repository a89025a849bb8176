#include "bridge_fixture.h"

#include <algorithm>

#include "host/tool_host_run.h"
#include "webview/webview.h"

namespace dj::test {

ToolHostConfig BridgeFixture::BaseConfig() {
    ToolHostConfig config;
    config.instance = ::GetModuleHandleW(nullptr);
    config.windowClass = L"Dj.BridgeFixture";
    config.appTitle = L"Benchkit 工具";
    config.mediaHost = L"media.local";
    config.pageResourceId = kBridgePageId;
    config.pageIconResourceId = 2;
    config.backgroundColor = 0x181514;
    config.servePageFromFolder = true;
    config.singleInstance = false;
    config.revealTimeoutMs = 60000;  // the tests decide when the window shows
    config.revealAfterNavigationMs = 60000;
    return config;
}

bool BridgeFixture::Pump(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done()) return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 10)),
                                    QS_ALLINPUT);
    }
}

bool BridgeFixture::StartHost(const ToolHostConfig& config, const wchar_t* backend, DWORD timeoutMs) {
    ::SetEnvironmentVariableW(L"DESKJOTTER_WEBVIEW", backend);
    // Kept until the process ends, as the program keeps its host: late runner threads may still post to it.
    host_ = new ToolHost(config);
    if (!StartToolHost(*host_)) return false;
    // A reported failure ends the wait early, so the web view is tested again.
    return Pump([this] { return host_->webview != nullptr || host_->webviewFailureReported; }, timeoutMs) &&
           host_->webview != nullptr;
}

void BridgeFixture::TearDown() {
    // Null when no host was started or the test cleared it.
    if (!host_) return;
    if (host_->mainWindow) ::DestroyWindow(host_->mainWindow);
    Pump([] { return false; }, 50);
    TearDownToolHost(*host_);
    if (host_->controller) host_->controller->Close();
}

}  // namespace dj::test
