#pragma once

#include <QPoint>
#include <QRect>

#include <vector>

// The work area of the desktop screen that holds a point: the screen less its
// panels and task bars. Popups keep inside the work area of their anchor's
// screen; a point on no screen takes the nearest screen's.
QRect WorkAreaAt(QPoint P);

// Puts these work areas in place of the window system's screens (none: the
// window system's again), as a desk with screens anywhere has them.
void SetWorkAreas(std::vector<QRect> Areas);
