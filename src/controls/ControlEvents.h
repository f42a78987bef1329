#pragma once

#include "platform/Object.h"

#include <QChar>
#include <Qt>

#include <functional>

// Mouse and key events the controls publish, with the sender.
using TMouseEvent =
    std::function<void(TObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TQtKeyEvent = std::function<void(TObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
using TQtKeyPressEvent = std::function<void(TObject* Sender, QChar& Key)>;
