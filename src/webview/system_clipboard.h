#pragma once
// The system clipboard's text, for the page's copy, cut and paste.
#include <windows.h>

#include <optional>
#include <string>

namespace dj::webview {

// Null when the clipboard stayed busy or holds no text.
std::optional<std::wstring> ReadClipboardText(HWND owner);
bool WriteClipboardText(HWND owner, const std::wstring& text);

}  // namespace dj::webview
