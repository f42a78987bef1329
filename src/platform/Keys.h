#pragma once

#include "platform/Geometry.h"
#include "platform/Object.h"

#include <cstdint>
#include <functional>

// Virtual-key codes the views react to; a window backend maps its own key
// codes onto them. Letters and digits are their upper-case ASCII codes.
namespace VKey {
constexpr uint16_t Back = 0x08;
constexpr uint16_t Tab = 0x09;
constexpr uint16_t Return = 0x0D;
constexpr uint16_t Escape = 0x1B;
constexpr uint16_t Space = 0x20;
constexpr uint16_t Prior = 0x21; // Page Up
constexpr uint16_t Next = 0x22;  // Page Down
constexpr uint16_t End = 0x23;
constexpr uint16_t Home = 0x24;
constexpr uint16_t Left = 0x25;
constexpr uint16_t Up = 0x26;
constexpr uint16_t Right = 0x27;
constexpr uint16_t Down = 0x28;
constexpr uint16_t Insert = 0x2D;
constexpr uint16_t Delete = 0x2E;
constexpr uint16_t Numpad0 = 0x60;
constexpr uint16_t Multiply = 0x6A;
constexpr uint16_t Add = 0x6B;      // keypad +
constexpr uint16_t Subtract = 0x6D; // keypad -
constexpr uint16_t Decimal = 0x6E;
constexpr uint16_t Divide = 0x6F;
constexpr uint16_t F1 = 0x70;
} // namespace VKey

// Modifier keys and mouse buttons held during an input event; ssDouble marks
// the press of a double click.
using TShiftState = uint8_t;
enum : TShiftState { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// Key events of a control: the key (set to 0 to consume it) and the shift state.
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
// A character typed into a control (one UTF-16 unit); set to 0 to drop it.
using TKeyPressEvent = std::function<void(TObject* Sender, uint16_t& Key)>;
// A wheel turn; Handled set to true stops the control's own handling.
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;

// Mouse events of a view: the button (press and release), the shift state and client pixels.
using TViewMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TViewMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// Sums wheel turns so that a fine-grained device (a touchpad) steps no
// faster than a notched wheel: a step for each whole notch of 120.
class TWheelNotches {
public:
    static constexpr int Notch = 120;
    // Adds a turn and returns the whole notches now due (negative backward);
    // a turn against the direction of the rest starts afresh.
    int Add(int Delta)
    {
        if ((Delta > 0 && FRest < 0) || (Delta < 0 && FRest > 0)) FRest = 0;
        FRest += Delta;
        const int notches = FRest / Notch;
        FRest -= notches * Notch;
        return notches;
    }
    void Reset() { FRest = 0; }
    int Rest() const { return FRest; }

private:
    int FRest = 0;
};
