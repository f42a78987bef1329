#pragma once

#include "platform/Cursors.h"

#include <QCursor>
#include <QImage>

#include <string>

// The pointer of a shape code: the system's shapes for the negative codes,
// the cursor in the screen's slot for the positive ones (the default arrow
// while the slot is empty).
QCursor QtCursorOf(TCursor Shape);
// The 32 by 32 picture of a named cursor resource, its hot spot at the top
// left; a null image for a name the program has no resource of.
QImage CursorResourcePicture(const std::string& Name);
