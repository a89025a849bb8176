#include "platform/clipboard_text.h"

#include <cstring>

namespace dj {

namespace {
// Another program may hold the clipboard for a moment; a few short tries ride that out.
bool OpenWithRetries(HWND owner) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (::OpenClipboard(owner)) return true;
        ::Sleep(10);
    }
    return false;
}
}  // namespace

std::optional<std::wstring> ReadClipboardText(HWND owner) {
    if (!OpenWithRetries(owner)) return std::nullopt;
    std::optional<std::wstring> text;
    if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
            // Another program's text may lack its zero: never read beyond the block that holds it.
            const size_t capacity = ::GlobalSize(data) / sizeof(wchar_t);
            text = std::wstring(chars, ::wcsnlen(chars, capacity));
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

bool WriteClipboardText(HWND owner, const std::wstring& text) {
    if (!OpenWithRetries(owner)) return false;
    bool written = false;
    if (::EmptyClipboard()) {
        const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        if (const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            if (void* target = ::GlobalLock(memory)) {
                std::memcpy(target, text.c_str(), bytes);
                ::GlobalUnlock(memory);
                written = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
            }
            if (!written) ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
    return written;
}

}  // namespace dj
