/*
 * Keeps set pixels in a map keyed by device position, so that a read returns the last colour set
 * there, and answers StretchDraw from the picture's format alone.
 */
#include "platform/MeasuringCanvas.h"

TMeasuringCanvas::TMeasuringCanvas(TFontMetricsProvider* metrics, TSize deviceSize)
    : TCanvas(metrics),
      FDeviceSize(deviceSize)
{
}

TColor TMeasuringCanvas::GetPixel(int x, int y)
{
    TPoint d = LPtoDP({x, y});
    auto it = FPixels.find({d.X, d.Y});
    return it == FPixels.end() ? clrInvalid : it->second;
}

void TMeasuringCanvas::SetPixel(int x, int y, TColor color)
{
    // The clip box is compared with the point as given, before its conversion to device
    // coordinates.
    if (!ClipBox().Contains({x, y})) return;
    TPoint d = LPtoDP({x, y});
    FPixels[{d.X, d.Y}] = ColorToRGB(color) & 0xFFFFFF;
}

bool TMeasuringCanvas::StretchDraw(const TRect&, const uint8_t* data, size_t size)
{
    TPictureFormat format = DetectPictureFormat(data, size);
    return format != TPictureFormat::Unknown && format != TPictureFormat::Wmf && format != TPictureFormat::Emf;
}
