#pragma once
// Real input through SendInput, as a person's keyboard and mouse give it: it goes to whatever window is in
// front, so the suites that use it hold the desktop input lock. A pause after each key, character or
// click is for pages that take a moment to follow.
#include <windows.h>

#include <initializer_list>
#include <string_view>

namespace dj::test {

// One key down or up, by virtual key with its scan code.
void Key(WORD vk, bool up);
// The key pressed and released with the modifiers held around it.
void Tap(WORD vk, std::initializer_list<WORD> modifiers = {}, DWORD pauseMs = 0);
// The text as Unicode key events, one character at a time (no keyboard layout involved).
void TypeUnicode(std::wstring_view text, DWORD pauseMsPerCharacter = 0);
// The mouse moved to a point of the screen, with the given button or wheel flags and wheel data.
void MouseAtScreen(POINT point, DWORD flags, DWORD data = 0);
// A left click at a point of the screen.
void ClickScreen(POINT point, DWORD pauseMs = 0);

}  // namespace dj::test
