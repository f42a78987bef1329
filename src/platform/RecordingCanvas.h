#pragma once

#include "platform/Canvas.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// One call made on a recording canvas: its name and arguments, with the
// drawing state in force when it was made.
struct TCanvasCall {
    std::string Name;           // "LineTo", "SetPen", "TextOut"...
    std::vector<int> Args;      // integer arguments in call order (logical coordinates)
    std::vector<TPoint> Points; // point lists (Polyline, Polygon, PolyBezier)
    std::string Text;           // text, path or picture description
    TPen Pen;
    TBrush Brush;
    TFont Font;
    TTextAlign TextAlign = 0;
    bool Antialias = false;
    TPoint Offset;             // logical to device offset
    std::optional<TRect> Clip; // device clip
    TPoint PenPos;             // pen position before the call

    // Readable form, e.g. "LineTo(10, 20)" or "SetPen(color=$0000FF width=1 style=psSolid mode=pmCopy)".
    std::string ToString() const;
};

// A canvas that draws nothing and lists every state change and drawing call,
// so that tests assert what was drawn where. Queries (measuring, GetPixel) are
// not listed. Text is measured by the given metrics provider (fixed advances
// when none is given).
class TRecordingCanvas : public TCanvas {
public:
    explicit TRecordingCanvas(TFontMetricsProvider* metrics = nullptr, TSize deviceSize = {1000, 1000});

    using TCanvas::Ellipse;
    using TCanvas::Rectangle;
    using TCanvas::StretchDraw;

    const std::vector<TCanvasCall>& Calls() const { return FCalls; }
    // Every call's readable form, one a line.
    std::string Log() const;
    // Readable forms of the calls with this name.
    std::vector<std::string> Log(const std::string& name) const;
    std::vector<const TCanvasCall*> Find(const std::string& name) const;
    void Clear() { FCalls.clear(); }

    TSize DeviceSize() const override { return FDeviceSize; }

    void SetPen(const TPen& pen) override;
    void SetBrush(const TBrush& brush) override;
    void SetFont(const TFont& font) override;
    TTextAlign SetTextAlign(TTextAlign align) override;
    void SetAntialias(bool on) override;
    TPoint SetViewportOrg(TPoint org) override;
    TPoint SetWindowOrg(TPoint org) override;
    void IntersectClipRect(const TRect& r) override;
    void SelectClipRect(const TRect& r) override;
    void ResetClip() override;
    int SaveDC() override;
    bool RestoreDC(int level) override;

    void MoveTo(int x, int y) override;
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
    // Reads back what SetPixel wrote at that device pixel; clrInvalid elsewhere.
    TColor GetPixel(int x, int y) override;
    void SetPixel(int x, int y, TColor color) override;
    bool StretchDraw(const TRect& r, const uint8_t* data, size_t size) override;
    void Draw(int x, int y, const TBitmap& bitmap) override;

private:
    TCanvasCall& Add(const char* name, std::vector<int> args = {});

    TSize FDeviceSize;
    std::vector<TCanvasCall> FCalls;
    std::map<std::pair<int, int>, TColor> FPixels;
};
