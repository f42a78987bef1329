#pragma once

#include "platform/Colors.h"

#include <QColor>

// A Windows colour value (system colours resolved) as a Qt colour.
inline QColor ToQColor(TColor Color)
{
    const TColor c = ColorToRGB(Color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
