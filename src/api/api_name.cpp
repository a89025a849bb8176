#include "api/api_name.h"

#include "api/api_envelope.h"
#include "api/text_convert.h"

namespace dj {

std::string ApiNameFor(std::wstring_view appName) {
    // A name that converts to nothing (empty, or NUL first) counts as missing.
    std::string name = WideToUtf8(appName);
    if (name.empty()) name = kDefaultAppName;
    name.append(kApiNameSuffix);
    return name;
}

std::string ApiNameFor(const wchar_t* appName) {
    return ApiNameFor(appName ? std::wstring_view(appName) : std::wstring_view());
}

}  // namespace dj
