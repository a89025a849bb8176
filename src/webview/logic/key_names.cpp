/*
 * Translates the scan code, virtual-key code and extended flag of a Windows key into the strings
 * and the location number that a DOM keyboard event reports. Two scan-code tables, one for each
 * state of the extended flag, name the physical key; a virtual-key table and an indexed list of
 * function keys name the logical one. The tables are constant and the functions hold no state, so
 * they can be called in any order. The returned views point at string literals and stay valid for
 * the whole run.
 */
#include "webview/logic/key_names.h"

namespace dj::webview {

namespace {

// The extended flag picks the table, so one number may stand in both: 0x1C is Enter in the plain
// table and NumpadEnter in the extended one.
struct CodeEntry {
    unsigned scan;
    std::string_view code;
};

// PC scan codes (set 1) without the extended prefix.
constexpr CodeEntry kPlainCodes[] = {
    {0x01, "Escape"},
    {0x02, "Digit1"},
    {0x03, "Digit2"},
    {0x04, "Digit3"},
    {0x05, "Digit4"},
    {0x06, "Digit5"},
    {0x07, "Digit6"},
    {0x08, "Digit7"},
    {0x09, "Digit8"},
    {0x0A, "Digit9"},
    {0x0B, "Digit0"},
    {0x0C, "Minus"},
    {0x0D, "Equal"},
    {0x0E, "Backspace"},
    {0x0F, "Tab"},
    {0x10, "KeyQ"},
    {0x11, "KeyW"},
    {0x12, "KeyE"},
    {0x13, "KeyR"},
    {0x14, "KeyT"},
    {0x15, "KeyY"},
    {0x16, "KeyU"},
    {0x17, "KeyI"},
    {0x18, "KeyO"},
    {0x19, "KeyP"},
    {0x1A, "BracketLeft"},
    {0x1B, "BracketRight"},
    {0x1C, "Enter"},
    {0x1D, "ControlLeft"},
    {0x1E, "KeyA"},
    {0x1F, "KeyS"},
    {0x20, "KeyD"},
    {0x21, "KeyF"},
    {0x22, "KeyG"},
    {0x23, "KeyH"},
    {0x24, "KeyJ"},
    {0x25, "KeyK"},
    {0x26, "KeyL"},
    {0x27, "Semicolon"},
    {0x28, "Quote"},
    {0x29, "Backquote"},
    {0x2A, "ShiftLeft"},
    {0x2B, "Backslash"},
    {0x2C, "KeyZ"},
    {0x2D, "KeyX"},
    {0x2E, "KeyC"},
    {0x2F, "KeyV"},
    {0x30, "KeyB"},
    {0x31, "KeyN"},
    {0x32, "KeyM"},
    {0x33, "Comma"},
    {0x34, "Period"},
    {0x35, "Slash"},
    {0x36, "ShiftRight"},
    {0x37, "NumpadMultiply"},
    {0x38, "AltLeft"},
    {0x39, "Space"},
    {0x3A, "CapsLock"},
    {0x3B, "F1"},
    {0x3C, "F2"},
    {0x3D, "F3"},
    {0x3E, "F4"},
    {0x3F, "F5"},
    {0x40, "F6"},
    {0x41, "F7"},
    {0x42, "F8"},
    {0x43, "F9"},
    {0x44, "F10"},
    {0x45, "NumLock"},
    {0x46, "ScrollLock"},
    {0x47, "Numpad7"},
    {0x48, "Numpad8"},
    {0x49, "Numpad9"},
    {0x4A, "NumpadSubtract"},
    {0x4B, "Numpad4"},
    {0x4C, "Numpad5"},
    {0x4D, "Numpad6"},
    {0x4E, "NumpadAdd"},
    {0x4F, "Numpad1"},
    {0x50, "Numpad2"},
    {0x51, "Numpad3"},
    {0x52, "Numpad0"},
    {0x53, "NumpadDecimal"},
    {0x56, "IntlBackslash"},
    {0x57, "F11"},
    {0x58, "F12"},
};

// Many of these share their number with a numpad key and differ only by the flag: 0x4B is
// ArrowLeft here but Numpad4 above.
constexpr CodeEntry kExtendedCodes[] = {
    {0x1C, "NumpadEnter"}, {0x1D, "ControlRight"}, {0x35, "NumpadDivide"}, {0x37, "PrintScreen"},
    {0x38, "AltRight"},    {0x45, "NumLock"},      {0x47, "Home"},         {0x48, "ArrowUp"},
    {0x49, "PageUp"},      {0x4B, "ArrowLeft"},    {0x4D, "ArrowRight"},   {0x4F, "End"},
    {0x50, "ArrowDown"},   {0x51, "PageDown"},     {0x52, "Insert"},       {0x53, "Delete"},
    {0x5B, "MetaLeft"},    {0x5C, "MetaRight"},    {0x5D, "ContextMenu"},
};

// Several codes may give one name: 0x10, 0xA0 and 0xA1 all read "Shift", because the DOM key value
// does not tell the sides apart.
struct KeyEntry {
    unsigned virtualKey;
    std::string_view key;
};

// Windows virtual-key codes (numbers, so that this file needs no platform header).
constexpr KeyEntry kKeys[] = {
    {0x08, "Backspace"},  {0x09, "Tab"},        {0x0C, "Clear"},       {0x0D, "Enter"},
    {0x10, "Shift"},      {0x11, "Control"},    {0x12, "Alt"},         {0x13, "Pause"},
    {0x14, "CapsLock"},   {0x1B, "Escape"},     {0x21, "PageUp"},      {0x22, "PageDown"},
    {0x23, "End"},        {0x24, "Home"},       {0x25, "ArrowLeft"},   {0x26, "ArrowUp"},
    {0x27, "ArrowRight"}, {0x28, "ArrowDown"},  {0x2C, "PrintScreen"}, {0x2D, "Insert"},
    {0x2E, "Delete"},     {0x5B, "Meta"},       {0x5C, "Meta"},        {0x5D, "ContextMenu"},
    {0x90, "NumLock"},    {0x91, "ScrollLock"}, {0xA0, "Shift"},       {0xA1, "Shift"},
    {0xA2, "Control"},    {0xA3, "Control"},    {0xA4, "Alt"},         {0xA5, "Alt"},
    {0xE5, "Process"},
};

// Indexed by virtual key minus 0x70, so the order and the 24 entries must fit the range test in
// DomKeyForVirtualKey.
constexpr std::string_view kFunctionKeys[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                              "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                              "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

}  // namespace

// An extended code is looked up in the extended table alone. Falling back on the plain one would
// report a different physical key, such as ShiftLeft for an extended 0x2A.
std::string_view DomCodeForScanCode(unsigned scanCode, bool extended) {
    if (extended) {
        for (const CodeEntry& e : kExtendedCodes)
            if (e.scan == scanCode) return e.code;
        return {};
    }
    for (const CodeEntry& e : kPlainCodes)
        if (e.scan == scanCode) return e.code;
    return {};
}

std::string_view DomKeyForVirtualKey(unsigned virtualKey) {
    // 24 consecutive codes: 0x74 gives index 4, "F5". Widening the range without the array would
    // read past its end.
    if (virtualKey >= 0x70 && virtualKey <= 0x87) return kFunctionKeys[virtualKey - 0x70];
    for (const KeyEntry& e : kKeys)
        if (e.virtualKey == virtualKey) return e.key;
    return {};
}

// 0x60 to 0x6F are the numpad's digits and operators. Both Enter keys send 0x0D, so only the
// extended flag marks the numpad's.
bool IsKeypadKey(unsigned virtualKey, bool extended) {
    return (virtualKey >= 0x60 && virtualKey <= 0x6F) || (virtualKey == 0x0D && extended);
}

int KeyLocation(unsigned virtualKey, unsigned scanCode, bool extended) {
    // Without this test the numpad Enter would fall to the default below and report 0.
    if (IsKeypadKey(virtualKey, extended)) return 3;
    switch (virtualKey) {
        case 0x10:
            return scanCode == 0x36 ? 2 : 1;  // Shift: the right one has its own scan code
        case 0x11:
        case 0x12:
            // Left and right share a scan code here, so the flag decides: 0x11 with it set gives
            // 2.
            return extended ? 2 : 1;
        case 0x5B:
            return 1;
        case 0x5C:
            return 2;
        default:
            return 0;
    }
}

}  // namespace dj::webview
