#pragma once
// The browser backend: a Chromium-family browser driven over a private DevTools pipe.
#include "webview/webview.h"

namespace dj::webview::browser {

HRESULT CreateEnvironment(const wchar_t* browserFolder, const wchar_t* userDataFolder,
                          EnvironmentCreatedHandler handler, void* context);

}  // namespace dj::webview::browser
