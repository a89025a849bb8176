#pragma once
// The in-process backend: everything but the browser (see scripted_page.h).
#include "webview/webview.h"

namespace dj::webview::scripted {

HRESULT CreateEnvironment(const wchar_t* userDataFolder, EnvironmentCreatedHandler handler, void* context);

}  // namespace dj::webview::scripted
