#pragma once
// Input taken on the controller's child window, in the page's terms, as the backends forward it.
#include <windows.h>

#include <string>

namespace dj::webview {

enum Modifier : int { kModifierAlt = 1, kModifierCtrl = 2, kModifierMeta = 4, kModifierShift = 8 };
enum MouseButtonBit : int {
    kButtonLeft = 1,
    kButtonRight = 2,
    kButtonMiddle = 4,
    kButtonBack = 8,
    kButtonForward = 16
};

enum class MouseAction { Move, Down, Up, Wheel, Leave };
enum class MouseButton { None, Left, Middle, Right, Back, Forward };

struct MouseInput {
    MouseAction action = MouseAction::Move;
    MouseButton button = MouseButton::None;
    int x = 0, y = 0;     // child window pixels
    int clickCount = 0;   // 1 for a press, 2 for the press of a double click
    int buttons = 0;      // MouseButtonBit of the buttons held
    int modifiers = 0;    // Modifier bits
    int wheelDeltaX = 0;  // in WHEEL_DELTA units of 120 per notch; positive: right
    int wheelDeltaY = 0;  // positive: towards the user (the page scrolls down)
};

enum class KeyAction { RawKeyDown, KeyUp, Char };

struct KeyInput {
    KeyAction action = KeyAction::RawKeyDown;
    UINT virtualKey = 0;
    UINT scanCode = 0;
    bool extended = false;
    bool autoRepeat = false;
    bool system = false;  // with Alt, or F10
    int modifiers = 0;
    std::wstring text;  // Char: the typed text (one character, a surrogate pair included)
};

enum class CompositionAction { Update, Commit, Cancel };

struct CompositionInput {
    CompositionAction action = CompositionAction::Update;
    std::wstring text;
    int cursor = 0;  // Update: caret position inside the text
};

enum class ClipboardCommand { Copy, Cut, Paste };

// The modifiers held now, from the thread's key state.
int CurrentModifiers();

}  // namespace dj::webview
