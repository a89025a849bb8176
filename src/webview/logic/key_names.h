#pragma once
// The page's names of keys (KeyboardEvent.code from the scan code, KeyboardEvent.key of keys that type no
// character), from the Windows virtual-key and scan codes that the child window receives.
#include <string_view>

namespace dj::webview {

// "KeyA", "Enter", "NumpadEnter", "ArrowLeft"...; empty when unknown.
std::string_view DomCodeForScanCode(unsigned scanCode, bool extended);
// "Enter", "Backspace", "F5", "Control"...; empty for a key that types a character.
std::string_view DomKeyForVirtualKey(unsigned virtualKey);
// KeyboardEvent.location: 0 standard, 1 left, 2 right, 3 numpad.
int KeyLocation(unsigned virtualKey, unsigned scanCode, bool extended);
bool IsKeypadKey(unsigned virtualKey, bool extended);

}  // namespace dj::webview
