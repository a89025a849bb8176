#pragma once
// UTF-16 (Windows wide text) <-> UTF-8 without losing NUL characters or lone surrogates: page texts pass
// through the layer exactly. This differs on purpose from the program's pair (platform/text_convert.h),
// which stops at a NUL and replaces what does not convert: the names say so.
#include <string>
#include <string_view>

#include "webview/logic/json_value.h"

namespace dj::webview {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

inline std::string WideToUtf8KeepingSurrogates(std::wstring_view text) {
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}
inline std::wstring Utf8ToWideKeepingSurrogates(std::string_view text) {
    const std::u16string units = Utf8ToUtf16(text);
    return std::wstring(reinterpret_cast<const wchar_t*>(units.data()), units.size());
}
inline std::wstring ToWideOrEmpty(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
}

}  // namespace dj::webview
