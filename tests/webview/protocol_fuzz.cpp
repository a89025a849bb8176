// Protocol texts and URL paths come from the browser and the page: parsing must hold for any bytes, a
// parsed message must serialise to a text that parses to the same serialisation, and a path the folder
// rules accept must never leave the folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "webview/logic/json_value.h"
#include "webview/logic/resource_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto value = dj::webview::ParseJson(text)) {
        const std::string once = dj::webview::SerializeJson(*value);
        const auto again = dj::webview::ParseJson(once);
        if (!again || dj::webview::SerializeJson(*again) != once) std::abort();
    }
    if (const auto path = dj::webview::SafeRelativePath(text)) {
        if (path->empty() || path->find(':') != std::string::npos || path->front() == '/' ||
            path->find('\\') != std::string::npos)
            std::abort();
        const std::string wrapped = "/" + *path + "/";
        if (wrapped.find("/../") != std::string::npos) std::abort();
    }
    return 0;
}
