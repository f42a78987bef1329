#pragma once

#include "platform/Canvas.h"

#include <array>

// A canvas on an HTML canvas element's 2D context, which the page registers
// under a number (Module.cvContexts[Id]). Coordinates are the canvas's CSS
// pixels; the page sets the context's base transform for the screen's
// device-pixel ratio. Text is measured by the given metrics, and each
// character is drawn at its measured advance, so that text lines up with the
// layout exactly as it was measured. Pictures are decoded by the page: one
// that is not decoded yet shows as a framed placeholder until the page repaints.
class TWebCanvas : public TCanvas {
public:
    TWebCanvas(int Id, TSize Size, TFontMetricsProvider* Metrics, int PixelsPerInch = 96);

    using TCanvas::Ellipse;
    using TCanvas::Rectangle;
    using TCanvas::StretchDraw;

    TSize DeviceSize() const override { return FSize; }
    int PixelsPerInch() const override { return FPixelsPerInch; }

    void LineTo(int x, int y) override;
    void Polyline(const std::vector<TPoint>& points) override;
    void PolyBezier(const std::vector<TPoint>& points) override;
    void Polygon(const std::vector<TPoint>& points) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void FillRect(const TRect& r) override;
    void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) override;
    void Pie(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) override;
    void Chord(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) override;
    void FillPath(const TCanvasPath& path) override;
    void StrokePath(const TCanvasPath& path) override;
    void StrokeAndFillPath(const TCanvasPath& path) override;
    void TextOut(int x, int y, const std::string& utf8) override;
    TColor GetPixel(int x, int y) override;
    void SetPixel(int x, int y, TColor color) override;
    bool StretchDraw(const TRect& r, const uint8_t* data, size_t size) override;

private:
    // The drawing state as the page's drawing functions take it (see WebCanvas.cpp).
    std::array<int, 16> StateForPage() const;
    // Draws the figure described by Ops (see WebCanvas.cpp) filled and/or stroked.
    void Figure(const std::vector<double>& Ops, bool Fill, bool Stroke, bool Winding = false);
    void ArcFigure(int Kind, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);

    int FId;
    TSize FSize;
    int FPixelsPerInch;
};
