#include "platform/qt/QtScreenCanvas.h"

#include "platform/MeasuringCanvas.h"
#include "platform/qt/QtFonts.h"
#include "platform/ScreenCanvas.h"

void InstallQtScreenCanvas()
{
    RegisterApplicationFonts();
    // Text metrics of the Qt backend are the same on every device, so a canvas
    // that only measures needs no paint device of its own.
    SetScreenCanvasFactory([] { return std::make_unique<TMeasuringCanvas>(&TQtFontMetrics::Instance()); });
}
