#pragma once

#include "platform/Geometry.h"

// The window a score view lives in, as the view sees it. A backend (Qt widget,
// web canvas, test host) implements it; the view stays platform-neutral.
class TCvWindowHost {
public:
    virtual ~TCvWindowHost() = default;

    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    // Asks for a repaint of a rectangle of the client area.
    virtual void InvalidateRect(const TRect& R, bool Erase) = 0;
};
