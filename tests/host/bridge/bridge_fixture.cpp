#include "bridge_fixture.h"

#include <algorithm>

#include "host/window/window.h"
#include "webview/webview.h"

namespace dj::test {

int EchoHook(const wchar_t* args, wchar_t* out, int capacity) {
    const std::wstring text = args ? args : L"";
    const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(capacity - 1));
    text.copy(out, n);
    out[n] = 0;
    return 0;
}

std::string Narrow(const std::wstring& text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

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

bool BridgeFixture::StartHost(const ToolHostConfig& config, const wchar_t* backend, DWORD timeoutMs) {
    ::SetEnvironmentVariableW(L"DESKJOTTER_WEBVIEW", backend);
    // Kept until the process ends, as the program keeps its host: late runner threads may still post to it.
    host_ = new ToolHost(config);
    if (!StartToolHost(*host_)) return false;
    return Pump([this] { return host_->page.webview != nullptr || host_->page.webviewFailureReported; },
                timeoutMs) &&
           host_->page.webview != nullptr;
}

void BridgeFixture::TearDown() {
    if (!host_) return;
    if (host_->window.mainWindow) ::DestroyWindow(host_->window.mainWindow);
    Pump([] { return false; }, 50);
    TearDownToolHost(*host_);
    if (host_->page.controller) host_->page.controller->Close();
}

}  // namespace dj::test
