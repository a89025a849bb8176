#pragma once
// The system clipboard's Unicode text: the page's copy, cut and paste, and the engine's paste hotkey.
#include <windows.h>

#include <optional>
#include <string>

namespace dj {

// Null when the clipboard stayed busy or holds no text.
std::optional<std::wstring> ReadClipboardText(HWND owner);
bool WriteClipboardText(HWND owner, const std::wstring& text);

}  // namespace dj
