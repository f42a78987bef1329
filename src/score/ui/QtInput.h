#pragma once

#include "platform/Keys.h"

#include <Qt>

#include <cstdint>

class QKeyEvent;

// The shift state of modifier keys and held mouse buttons.
TShiftState QtShiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = Qt::NoButton);
// The virtual-key code of a key event; 0 for a key the views do not name.
uint16_t QtVirtualKey(const QKeyEvent& E);
