#include "webview/browser_backend.h"

namespace dj::webview::browser {

HRESULT CreateEnvironment(const wchar_t*, const wchar_t*, EnvironmentCreatedHandler, void*) {
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

}  // namespace dj::webview::browser
