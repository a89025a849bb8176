/*
 * Feeds key and mouse events into the system's input through SendInput, so focus and pointer
 * position decide which window gets them. Each event is sent by its own call, and a pause follows
 * a whole tap, character or click.
 */
#include "support/synthetic_input.h"

namespace dj::test {

namespace {
void Send(INPUT input) {
    ::SendInput(1, &input, sizeof input);
}

void Pause(DWORD milliseconds) {
    if (milliseconds) ::Sleep(milliseconds);
}
}  // namespace

void Key(WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    Send(input);
}

void Tap(WORD vk, std::initializer_list<WORD> modifiers, DWORD pauseMs) {
    // Modifiers go down before the key and come up after it, so the key arrives while they are
    // held.
    for (WORD modifier : modifiers) Key(modifier, false);
    Key(vk, false);
    Key(vk, true);
    for (WORD modifier : modifiers) Key(modifier, true);
    Pause(pauseMs);
}

void TypeUnicode(std::wstring_view text, DWORD pauseMsPerCharacter) {
    // This steps through UTF-16 units, so a surrogate pair is sent as two presses.
    for (const wchar_t c : text) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wScan = c;
        input.ki.dwFlags = KEYEVENTF_UNICODE;
        Send(input);
        input.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        Send(input);
        Pause(pauseMsPerCharacter);
    }
}

void MouseAtScreen(POINT point, DWORD flags, DWORD data) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute coordinates run from 0 to 65535 across the primary screen.
    input.mi.dx = static_cast<LONG>((point.x * 65535.0) / (::GetSystemMetrics(SM_CXSCREEN) - 1) + 0.5);
    // Adding 0.5 makes the cast round to the nearest value: on a screen 1080 high, y = 540 gives
    // 32798 and y = 1079 gives 65535.
    input.mi.dy = static_cast<LONG>((point.y * 65535.0) / (::GetSystemMetrics(SM_CYSCREEN) - 1) + 0.5);
    input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
    input.mi.mouseData = data;
    Send(input);
}

void ClickScreen(POINT point, DWORD pauseMs) {
    MouseAtScreen(point, 0);
    MouseAtScreen(point, MOUSEEVENTF_LEFTDOWN);
    MouseAtScreen(point, MOUSEEVENTF_LEFTUP);
    Pause(pauseMs);
}

}  // namespace dj::test
