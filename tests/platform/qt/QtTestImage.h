#pragma once

#include "platform/qt/QtCanvas.h"

#include <QImage>

#include <set>
#include <utility>

// A white image of width x height canvas pixels at a device-pixel ratio.
struct TTestImage {
    explicit TTestImage(int width = 200, int height = 200, int ratio = 1)
        : Image(width * ratio, height * ratio, QImage::Format_RGB32)
    {
        Image.setDevicePixelRatio(ratio);
        Image.fill(Qt::white);
    }
    QImage Image;
};

// An image with a canvas on it; the image outlives the canvas.
class TImageCanvas : public TTestImage, public TQtCanvas {
public:
    explicit TImageCanvas(int width = 200, int height = 200, int ratio = 1)
        : TTestImage(width, height, ratio),
          TQtCanvas(&Image)
    {
    }
};

// Pixels of the image that are not white.
inline std::set<std::pair<int, int>> InkedPixels(const QImage& image)
{
    std::set<std::pair<int, int>> inked;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) inked.insert({x, y});
    return inked;
}
