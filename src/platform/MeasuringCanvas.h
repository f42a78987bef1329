#pragma once

#include "platform/Canvas.h"

#include <map>
#include <utility>

// A canvas that only measures: it keeps the drawing state and moves the pen
// as a drawing canvas does, draws nothing and lists nothing. Text is measured
// by the given metrics provider (fixed advances when none is given). Pixels
// set are read back, as on a recording canvas.
class TMeasuringCanvas : public TCanvas {
public:
    explicit TMeasuringCanvas(TFontMetricsProvider* metrics = nullptr, TSize deviceSize = {1000, 1000});

    using TCanvas::Ellipse;
    using TCanvas::Rectangle;
    using TCanvas::StretchDraw;

    TSize DeviceSize() const override { return FDeviceSize; }

    void LineTo(int x, int y) override { TCanvas::MoveTo(x, y); }
    void Polyline(const std::vector<TPoint>&) override {}
    void PolyBezier(const std::vector<TPoint>&) override {}
    void Polygon(const std::vector<TPoint>&) override {}
    void Rectangle(int, int, int, int) override {}
    void FillRect(const TRect&) override {}
    void RoundRect(int, int, int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void Arc(int, int, int, int, int, int, int, int) override {}
    void Pie(int, int, int, int, int, int, int, int) override {}
    void Chord(int, int, int, int, int, int, int, int) override {}
    void FillPath(const TCanvasPath&) override {}
    void StrokePath(const TCanvasPath&) override {}
    void StrokeAndFillPath(const TCanvasPath&) override {}
    void TextOut(int x, int y, const std::string& utf8) override { TCanvas::MoveTo(x + TextWidth(utf8), y); }
    TColor GetPixel(int x, int y) override;
    void SetPixel(int x, int y, TColor color) override;
    bool StretchDraw(const TRect& r, const uint8_t* data, size_t size) override;

private:
    TSize FDeviceSize;
    std::map<std::pair<int, int>, TColor> FPixels;
};
