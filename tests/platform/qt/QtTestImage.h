#pragma once

#include "platform/qt/QtCanvas.h"

#include <QImage>

#include <set>
#include <utility>

// An image with a canvas on it; the image outlives the canvas.
struct TTestImage {
    explicit TTestImage(int width = 200, int height = 200) : Image(width, height, QImage::Format_RGB32)
    {
        Image.fill(Qt::white);
    }
    QImage Image;
};

class TImageCanvas : public TTestImage, public TQtCanvas {
public:
    explicit TImageCanvas(int width = 200, int height = 200) : TTestImage(width, height), TQtCanvas(&Image) {}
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
