// Test helper: starts a browser-backed environment and controller for a user data folder, writes the
// file "<folder>\ready" once the page is there, then either waits to be killed ("wait") or ends the
// process at once without releasing anything ("exit").
#include <windows.h>

#include <memory>
#include <string>

#include "webview/webview.h"
#include "webview_test_support.h"

int wmain(int argc, wchar_t** argv) {
    using namespace dj::webview;
    if (argc < 3) return 2;
    const std::wstring folder = argv[1];
    const std::wstring mode = argv[2];
    test::SelectBackend(L"browser");
    test::HostWindow host(0, 0, 200, 150);
    auto env = test::CreateEnvironmentAndWait(folder + L"\\profile", 60000);
    if (!env.environment) return 3;
    auto made = test::CreateControllerAndWait(*env.environment, host.Handle(), 30000);
    if (!made.controller) return 4;
    const HANDLE ready =
        ::CreateFileW((folder + L"\\ready").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready != INVALID_HANDLE_VALUE) ::CloseHandle(ready);
    if (mode == L"exit") ::ExitProcess(0);
    test::PumpFor(120000);
    return 0;
}
