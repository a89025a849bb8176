#include "host/native_hook_output.h"

#include <algorithm>

namespace dj {

namespace {
bool Fits(std::wstring_view text, int capacity) {
    return text.size() < static_cast<size_t>(capacity);
}
}  // namespace

int CopyHookAnswer(std::wstring_view answer, int exitCode, wchar_t* out, int capacity) {
    if (out == nullptr || capacity <= 0) return exitCode;
    std::wstring_view text = answer;
    if (!Fits(answer, capacity)) {
        exitCode = 2;
        text = Fits(kHookTooLargeAnswer, capacity) ? kHookTooLargeAnswer
               : Fits(kHookBareFailure, capacity)  ? kHookBareFailure
                                                   : std::wstring_view{};
    }
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = L'\0';
    return exitCode;
}

}  // namespace dj
