#pragma once

#include "platform/Canvas.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRawFont>
#include <QTransform>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QImage;
class QPaintDevice;
class QPainterPath;

// The canvas on a QPainter: images (a window's backing image), printers, PDF
// writers, any paint device. Text is measured and placed as GDI does at the
// font's pixel height, so that layouts are the same on every device; XOR pens
// use Qt's raster operation where the device has one.
class TQtCanvas : public TCanvas {
public:
    // Paints on the device with a painter of its own. pixelsPerInch is the
    // resolution of a canvas pixel: 0 takes the device's own (96 for images
    // and widgets, the printer's for paged devices); another value on a paged
    // device scales the canvas with a world transform.
    explicit TQtCanvas(QPaintDevice* device, int pixelsPerInch = 0);
    // Paints through a painter that is already active (paint events, printing
    // page after page); its state is restored when the canvas goes.
    explicit TQtCanvas(QPainter* painter, int pixelsPerInch = 0);
    ~TQtCanvas() override;

    using TCanvas::Ellipse;
    using TCanvas::Rectangle;
    using TCanvas::StretchDraw;

    // The painter, with the text held back for one run drawn first.
    QPainter& Painter()
    {
        FlushText();
        return *FPainter;
    }
    // Draws the glyphs held back for one run; the printer calls it before a
    // new page.
    void FlushText();

    TSize DeviceSize() const override;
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
    void Draw(int x, int y, const TBitmap& bitmap) override;

private:
    // Shapes follow the smoothing offset; fills and pixels do not. A PDF
    // writer's filled shape takes the offset into its path (uFill), so that
    // the transform stays that of the text and rectangles around it, which
    // the writer would otherwise end and begin again with the colours.
    enum TUse { uShape, uExact, uFill };
    void Init(int pixelsPerInch);
    bool Prepare(TUse use, bool rasterOp);
    QPen MakePen() const;
    QBrush MakeBrush() const;
    bool PenVisible() const { return Pen().Style != psClear; }
    bool DashGapsOpaque() const;
    void StrokeLines(const QPolygonF& points, bool closed);
    bool DrawsPixels(const QPen& pen, const QRectF& bounds) const;
    void FillPixels(const std::vector<QPoint>& pixels, const QPen& pen);
    // The pixels of LinePixels(From, To) filled as FillPixels fills them.
    void FillLinePixels(QPoint From, QPoint To, const QPen& pen);
    // The pixels a one-pixel pen draws along a figure, in drawing order.
    using TOutline = std::function<std::vector<QPoint>()>;
    void DrawShape(const QPainterPath& path, bool fill, bool stroke, const TOutline& outline = {});
    void FillShape(const QPainterPath& path);
    void SetFill();
    void StrokeShape(const QPainterPath& path, const QPen& pen);
    void DrawArcShape(int kind, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
    void DrawPlaceholder(const TRect& r);
    // The painter's state as the canvas set it last; a setting equal to it is
    // not made again.
    void SetTransform(const QTransform& t);
    void SetClip(const std::optional<TRect>& clip);
    void SetComposition(QPainter::CompositionMode mode);
    void SetHint(QPainter::RenderHint hint, bool on);
    void SetBrushOrigin(const QPointF& origin);

    // PDF output: consecutive text of one font, colour and clip is drawn as
    // one glyph run, not one text object per glyph.
    struct TTextRun {
        QRawFont Font;
        QColor Color;
        bool Smooth = false;    // antialiased glyphs
        bool Antialias = false; // the canvas's smoothing when the run began
        std::optional<TRect> Clip;
        QVector<quint32> Indexes;
        QVector<QPointF> Positions;
    } FTextRun;
    bool FJoinText = false; // the device takes text in runs
    bool FPdf = false;      // a PDF writer: it writes the colour and line style again whenever they are set
    QBrush FFill;           // the shapes' brush on a PDF writer, one object while its value stays
    bool FHoldText = false; // Prepare keeps the held text: the text to come joins it

    std::unique_ptr<QPainter> FOwnPainter;
    QPainter* FPainter = nullptr;
    QPaintDevice* FDevice = nullptr;
    QImage* FImage = nullptr;
    QTransform FBase;
    double FScale = 1;
    int FPixelsPerInch = 96;
    bool FRasterOps = false;
    bool FRaster = false; // a device of pixels
    struct TApplied {
        std::optional<QTransform> Transform;
        bool ClipKnown = false;
        std::optional<TRect> Clip;
        std::optional<QPainter::CompositionMode> Composition;
        std::optional<QPainter::RenderHints> Hints;
        std::optional<QPointF> BrushOrigin;
    } FApplied; // nothing known of a painter before the canvas sets it
};
