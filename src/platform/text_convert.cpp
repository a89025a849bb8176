#include "platform/text_convert.h"

#include <windows.h>

#include <climits>

namespace dj {

namespace {
template <typename CharT>
std::basic_string_view<CharT> UpToFirstNul(std::basic_string_view<CharT> text) {
    const size_t nul = text.find(CharT{0});
    return nul == std::basic_string_view<CharT>::npos ? text : text.substr(0, nul);
}
}  // namespace

std::string WideToUtf8(std::wstring_view text, Nuls nuls) {
    if (nuls == Nuls::EndText) text = UpToFirstNul(text);
    if (text.empty() || text.size() > INT_MAX / 4) return {};
    const int length = static_cast<int>(text.size());
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string result(static_cast<size_t>(needed), '\0');
    if (::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), needed, nullptr, nullptr) !=
        needed)
        return {};
    return result;
}

std::wstring Utf8ToWide(std::string_view text, Nuls nuls) {
    if (nuls == Nuls::EndText) text = UpToFirstNul(text);
    if (text.empty() || text.size() > INT_MAX / 2) return {};
    const int length = static_cast<int>(text.size());
    const int needed = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (needed <= 0) return {};
    std::wstring result(static_cast<size_t>(needed), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), needed) != needed) return {};
    return result;
}

}  // namespace dj
