/*
 * Turns Qt's modifiers, buttons and key codes into the flags and virtual-key codes that the views
 * and strips take. Both functions keep no state and work from their arguments alone.
 */
#include "score/ui/QtInput.h"

#include <QKeyEvent>

// Combines one flag per held key or button: Shift with the left button gives ssShift | ssLeft.
// Callers that leave out Buttons get modifier flags only.
TShiftState QtShiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons)
{
    TShiftState s = 0;
    if (Modifiers & Qt::ShiftModifier) s |= ssShift;
    if (Modifiers & Qt::AltModifier) s |= ssAlt;
    if (Modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (Buttons & Qt::LeftButton) s |= ssLeft;
    if (Buttons & Qt::RightButton) s |= ssRight;
    if (Buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

uint16_t QtVirtualKey(const QKeyEvent& E)
{
    const int key = E.key();
    const bool keypad = E.modifiers() & Qt::KeypadModifier;
    // Tested before the plain digits, because Qt uses the same codes for both: keypad 5 becomes
    // Numpad0 + 5, the main 5 keeps its ASCII code.
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>(VKey::Numpad0 + (key - Qt::Key_0));
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<uint16_t>(key); // the same codes as ASCII upper case
    // Relies on both sets being consecutive: F3 is F1 + 2 in each.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(VKey::F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return VKey::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VKey::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VKey::Return;
    case Qt::Key_Escape: return VKey::Escape;
    case Qt::Key_Space: return VKey::Space;
    case Qt::Key_PageUp: return VKey::Prior;
    case Qt::Key_PageDown: return VKey::Next;
    case Qt::Key_End: return VKey::End;
    case Qt::Key_Home: return VKey::Home;
    case Qt::Key_Left: return VKey::Left;
    case Qt::Key_Up: return VKey::Up;
    case Qt::Key_Right: return VKey::Right;
    case Qt::Key_Down: return VKey::Down;
    case Qt::Key_Insert: return VKey::Insert;
    case Qt::Key_Delete: return VKey::Delete;
    // Only the keypad's + and - are the fret keys; the main keyboard's are characters.
    case Qt::Key_Plus: return keypad ? VKey::Add : 0;
    case Qt::Key_Minus: return keypad ? VKey::Subtract : 0;
    case Qt::Key_Asterisk: return keypad ? VKey::Multiply : 0;
    case Qt::Key_Slash: return keypad ? VKey::Divide : 0;
    // The keypad's decimal key yields a period or a comma depending on the layout.
    case Qt::Key_Period:
    case Qt::Key_Comma: return keypad ? VKey::Decimal : 0;
    default: return 0;
    }
}
