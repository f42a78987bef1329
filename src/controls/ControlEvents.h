#pragma once

#include "platform/Object.h"

#include <QChar>
#include <Qt>

#include <functional>

// Mouse and key events the controls publish, with the sender.
using TMouseEvent =
    std::function<void(TObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, QChar& Key)>;
