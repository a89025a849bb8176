#include "webview/browser/browser_backend.h"
#include "webview/scripted/scripted_backend.h"
#include "webview/webview.h"

namespace dj::webview {

HRESULT CreateEnvironment(const wchar_t* browserFolder, const wchar_t* userDataFolder,
                          EnvironmentCreatedHandler handler, void* context) {
    if (!handler) return E_POINTER;
    wchar_t backend[32] = L"";
    const DWORD length = ::GetEnvironmentVariableW(L"DESKJOTTER_WEBVIEW", backend, 32);
    if (length >= 32) return E_INVALIDARG;
    if (length == 0 || ::lstrcmpiW(backend, L"browser") == 0)
        return browser::CreateEnvironment(browserFolder, userDataFolder, handler, context);
    if (::lstrcmpiW(backend, L"scripted") == 0)
        return scripted::CreateEnvironment(userDataFolder, handler, context);
    return E_INVALIDARG;
}

}  // namespace dj::webview
