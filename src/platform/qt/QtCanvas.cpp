#include "platform/qt/QtCanvas.h"

#include "platform/qt/QtFonts.h"

#include <QGlyphRun>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>

#include <climits>
#include <cmath>
#include <numbers>

namespace {

QColor ToQColor(TColor color)
{
    const TColor c = ColorToRGB(color);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TColor FromQRgb(QRgb c)
{
    return RGB(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qBlue(c)));
}

// GDI's cosmetic dash patterns in pixels, and GDI+'s in pen widths.
QList<qreal> DashPattern(TPenStyle style, bool gdiplus)
{
    switch (style) {
    case psDash: return gdiplus ? QList<qreal>{3, 1} : QList<qreal>{18, 6};
    case psDot: return gdiplus ? QList<qreal>{1, 1} : QList<qreal>{3, 3};
    case psDashDot: return gdiplus ? QList<qreal>{3, 1, 1, 1} : QList<qreal>{9, 6, 3, 6};
    case psDashDotDot: return gdiplus ? QList<qreal>{3, 1, 1, 1, 1, 1} : QList<qreal>{9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

// The box a GDI figure is drawn in: corners normalised, right and bottom excluded.
QRectF FigureBox(int left, int top, int right, int bottom)
{
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    return QRectF(left, top, std::max(0, right - left - 1), std::max(0, bottom - top - 1));
}

} // namespace

TQtCanvas::TQtCanvas(QPaintDevice* device, int pixelsPerInch)
    : TCanvas(&TQtFontMetrics::Instance()), FOwnPainter(std::make_unique<QPainter>(device))
{
    FPainter = FOwnPainter.get();
    Init(pixelsPerInch);
}

TQtCanvas::TQtCanvas(QPainter* painter, int pixelsPerInch) : TCanvas(&TQtFontMetrics::Instance()), FPainter(painter)
{
    Init(pixelsPerInch);
}

TQtCanvas::~TQtCanvas()
{
    if (!FOwnPainter && FPainter->isActive()) FPainter->restore();
}

void TQtCanvas::Init(int pixelsPerInch)
{
    RegisterApplicationFonts();
    FDevice = FPainter->device();
    if (FDevice && FDevice->devType() == QInternal::Image) FImage = static_cast<QImage*>(FDevice);
    bool paged = dynamic_cast<QPagedPaintDevice*>(FDevice) != nullptr;
    int deviceDpi = paged ? FDevice->logicalDpiY() : 96;
    if (deviceDpi <= 0) deviceDpi = 96;
    FPixelsPerInch = pixelsPerInch > 0 ? pixelsPerInch : deviceDpi;
    FScale = paged ? static_cast<double>(deviceDpi) / FPixelsPerInch : 1.0;
    if (FPainter->isActive()) {
        if (!FOwnPainter) FPainter->save();
        FBase = FPainter->worldTransform();
        FRasterOps = FPainter->paintEngine() && FPainter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    }
    FBase = QTransform::fromScale(FScale, FScale) * FBase;
    TFont font = Font();
    font.PixelsPerInch = FPixelsPerInch;
    font.SetSize(8);
    TCanvas::SetFont(font);
}

TSize TQtCanvas::DeviceSize() const
{
    if (!FDevice) return {};
    // Images and pixmaps report their size in device pixels; widgets in layout pixels already.
    bool pixels = FDevice->devType() == QInternal::Image || FDevice->devType() == QInternal::Pixmap;
    double f = (pixels ? FDevice->devicePixelRatioF() : 1.0) * FScale;
    return {static_cast<int>(FDevice->width() / f), static_cast<int>(FDevice->height() / f)};
}

bool TQtCanvas::Prepare(TUse use, bool rasterOp)
{
    const TState& s = State();
    if (!FPainter->isActive() || (s.Clip && s.Clip->IsEmpty())) return false;
    FPainter->setWorldTransform(FBase);
    if (s.Clip)
        FPainter->setClipRect(QRect(s.Clip->Left, s.Clip->Top, s.Clip->Width(), s.Clip->Height()));
    else
        FPainter->setClipping(false);
    TPoint o = Offset();
    double half = use == uShape && s.Antialias ? 0.5 : 0.0;
    FPainter->setWorldTransform(QTransform::fromTranslate(o.X + half, o.Y + half) * FBase);
    bool xorMode = rasterOp && s.Pen.Mode == pmXor && FRasterOps;
    FPainter->setCompositionMode(xorMode ? QPainter::RasterOp_SourceXorDestination
                                         : QPainter::CompositionMode_SourceOver);
    FPainter->setRenderHint(QPainter::Antialiasing, s.Antialias && !xorMode);
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, s.Antialias);
    FPainter->setBrushOrigin(QPointF(-o.X - half, -o.Y - half));
    return true;
}

QPen TQtCanvas::MakePen() const
{
    const TPen& p = Pen();
    if (p.Style == psClear) return QPen(Qt::NoPen);
    QPen pen(ToQColor(p.Color));
    if (Antialias()) {
        // Smoothed drawing follows GDI+: flat caps, mitred joins, dashes in pen widths.
        pen.setWidthF(std::max(1, p.Width));
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        if (p.Style != psSolid) pen.setDashPattern(DashPattern(p.Style, true));
    } else if (p.Width <= 1) {
        // A one-pixel pen; the end point of a line stays out, as GDI leaves it.
        pen.setWidth(FScale == 1.0 ? 0 : 1);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        if (p.Style != psSolid) pen.setDashPattern(DashPattern(p.Style, false));
    } else {
        // GDI draws wide pens solid, with round ends and joins.
        pen.setWidth(p.Width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

QBrush TQtCanvas::MakeBrush() const
{
    const TBrush& b = Brush();
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,       Qt::HorPattern,  Qt::VerPattern,
                                            Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    Qt::BrushStyle style = b.Style <= bsDiagCross ? styles[b.Style] : Qt::NoBrush;
    return style == Qt::NoBrush ? QBrush(Qt::NoBrush) : QBrush(ToQColor(b.Color), style);
}

// GDI fills the gaps of a styled pen with the background colour, which the VCL
// sets to the brush colour while the brush is solid.
bool TQtCanvas::DashGapsOpaque() const
{
    return !Antialias() && Pen().Style != psSolid && Pen().Style != psClear && Pen().Width <= 1 &&
           Pen().Mode == pmCopy && Brush().Style == bsSolid;
}

void TQtCanvas::StrokeLines(const QPolygonF& points, bool closed)
{
    if (points.size() < 2 || !PenVisible() || !Prepare(uShape, true)) return;
    FPainter->setBrush(Qt::NoBrush);
    QPen pen = MakePen();
    auto draw = [&] {
        if (FillsPixelLines(FPainter->pen())) {
            for (qsizetype i = 1; i < points.size(); ++i) FillPixelLine(points[i - 1], points[i], FPainter->pen());
            if (closed) FillPixelLine(points.back(), points.front(), FPainter->pen());
        } else if (closed)
            FPainter->drawPolygon(points);
        else if (pen.isCosmetic() && !Antialias())
            for (qsizetype i = 1; i < points.size(); ++i) DrawPixelLine(points[i - 1], points[i]);
        else
            FPainter->drawPolyline(points);
    };
    if (DashGapsOpaque()) {
        QPen gaps = pen;
        gaps.setStyle(Qt::SolidLine);
        gaps.setColor(ToQColor(Brush().Color));
        FPainter->setPen(gaps);
        draw();
    }
    FPainter->setPen(pen);
    draw();
}

// Qt's one-pixel lines leave out the end with the larger coordinate along the
// major axis; GDI leaves out the end point. A line running backwards is drawn
// one step further back along itself, which covers the same pixels as GDI's.
void TQtCanvas::DrawPixelLine(const QPointF& from, const QPointF& to)
{
    double dx = to.x() - from.x(), dy = to.y() - from.y();
    double major = std::max(std::abs(dx), std::abs(dy));
    if (major == 0) return;
    bool backwards = std::abs(dx) >= std::abs(dy) ? dx < 0 : dy < 0;
    if (!backwards) {
        FPainter->drawLine(QLineF(from, to));
        return;
    }
    QPointF step(dx / major, dy / major);
    FPainter->drawLine(QLineF(to - step, from - step));
}

// A one-pixel pen draws one device pixel wide; where a canvas pixel spans
// several device pixels (a high-density image or window), its lines are
// filled as whole canvas pixels instead, so that they keep their width and
// meet the fills beside them.
bool TQtCanvas::FillsPixelLines(const QPen& pen) const
{
    return pen.isCosmetic() && pen.widthF() == 0 && !Antialias() && FDevice && FDevice->devicePixelRatioF() != 1.0;
}

// The canvas pixels from one end to the other, the end left out as GDI leaves
// it, and dashes counted in canvas pixels; each pixel is filled once.
void TQtCanvas::FillPixelLine(const QPointF& from, const QPointF& to, const QPen& pen)
{
    const int x0 = qRound(from.x()), y0 = qRound(from.y());
    const int dx = qRound(to.x()) - x0, dy = qRound(to.y()) - y0;
    const int major = std::max(std::abs(dx), std::abs(dy));
    if (major == 0) return;
    const QList<qreal> dashes = pen.style() == Qt::SolidLine ? QList<qreal>{} : pen.dashPattern();
    qreal period = 0;
    for (qreal d : dashes) period += d;
    auto on = [&](int k) {
        if (period <= 0) return true;
        qreal t = std::fmod(k + 0.5, period);
        for (qsizetype i = 0; i < dashes.size(); ++i) {
            if (t < dashes[i]) return i % 2 == 0;
            t -= dashes[i];
        }
        return false;
    };
    auto at = [&](int k) {
        return QPoint(x0 + static_cast<int>(std::floor(double(k) * dx / major + 0.5)),
                      y0 + static_cast<int>(std::floor(double(k) * dy / major + 0.5)));
    };
    // Consecutive pixels of one row (or column) go as one rectangle.
    const bool horizontal = std::abs(dx) >= std::abs(dy);
    QRect run;
    auto flush = [&] {
        if (!run.isNull()) FPainter->fillRect(run, pen.color());
        run = QRect();
    };
    for (int k = 0; k < major; ++k) {
        if (!on(k)) {
            flush();
            continue;
        }
        const QRect pixel(at(k), QSize(1, 1));
        if (!run.isNull() && (horizontal ? pixel.top() == run.top() : pixel.left() == run.left())) {
            run = run.united(pixel);
        } else {
            flush();
            run = pixel;
        }
    }
    flush();
}

void TQtCanvas::DrawShape(const QPainterPath& path, bool fill, bool stroke)
{
    if (!Prepare(uShape, true)) return;
    if (fill && Brush().Style != bsClear) FPainter->fillPath(path, MakeBrush());
    if (!stroke || !PenVisible()) return;
    QPen pen = MakePen();
    if (DashGapsOpaque()) {
        QPen gaps = pen;
        gaps.setStyle(Qt::SolidLine);
        gaps.setColor(ToQColor(Brush().Color));
        FPainter->strokePath(path, gaps);
    }
    FPainter->strokePath(path, pen);
}

void TQtCanvas::LineTo(int x, int y)
{
    TPoint from = PenPos();
    TCanvas::MoveTo(x, y);
    StrokeLines(QPolygonF({QPointF(from.X, from.Y), QPointF(x, y)}), false);
}

void TQtCanvas::Polyline(const std::vector<TPoint>& points)
{
    QPolygonF poly;
    for (const TPoint& p : points) poly << QPointF(p.X, p.Y);
    StrokeLines(poly, false);
}

void TQtCanvas::PolyBezier(const std::vector<TPoint>& points)
{
    if (points.size() < 4 || (points.size() - 1) % 3 != 0) return; // not 1 + 3n points: GDI draws nothing
    QPainterPath path(QPointF(points[0].X, points[0].Y));
    for (size_t i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y, points[i + 2].X, points[i + 2].Y);
    DrawShape(path, false, true);
}

void TQtCanvas::Polygon(const std::vector<TPoint>& points)
{
    if (points.size() < 2) return;
    QPolygonF poly;
    for (const TPoint& p : points) poly << QPointF(p.X, p.Y);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(poly);
    path.closeSubpath();
    DrawShape(path, true, true);
}

void TQtCanvas::Rectangle(int left, int top, int right, int bottom)
{
    QRectF box = FigureBox(left, top, right, bottom);
    if (Antialias() || Pen().Width > 1) {
        QPainterPath path;
        path.addRect(box);
        DrawShape(path, true, true);
        return;
    }
    // The interior and the frame apart, so that an XOR pen touches every pixel once.
    if (!Prepare(uShape, true)) return;
    if (Brush().Style != bsClear) {
        QRectF inner = PenVisible() ? box.adjusted(1, 1, 0, 0) : box;
        if (inner.width() > 0 && inner.height() > 0) FPainter->fillRect(inner, MakeBrush());
    }
    if (PenVisible()) {
        QPolygonF frame({box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()});
        StrokeLines(frame, true);
    }
}

void TQtCanvas::FillRect(const TRect& r)
{
    // A brush fill: no pen, no raster operation.
    if (r.IsEmpty() || Brush().Style == bsClear || !Prepare(uExact, false)) return;
    FPainter->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), MakeBrush());
}

void TQtCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    QPainterPath path;
    path.addRoundedRect(FigureBox(left, top, right, bottom), std::abs(cornerWidth) / 2.0, std::abs(cornerHeight) / 2.0);
    DrawShape(path, true, true);
}

void TQtCanvas::Ellipse(int left, int top, int right, int bottom)
{
    QPainterPath path;
    path.addEllipse(FigureBox(left, top, right, bottom));
    DrawShape(path, true, true);
}

void TQtCanvas::DrawArcShape(int kind, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    QRectF box = FigureBox(left, top, right, bottom);
    QPointF c = box.center();
    double rx = std::max(box.width() / 2, 1e-9), ry = std::max(box.height() / 2, 1e-9);
    // The radial through a point meets the ellipse at this parameter angle (degrees, counter-clockwise).
    auto angle = [&](int x, int y) { return std::atan2(-(y - c.y()) / ry, (x - c.x()) / rx) * 180.0 / std::numbers::pi; };
    double start = angle(x3, y3);
    double sweep = angle(x4, y4) - start;
    while (sweep <= 1e-9) sweep += 360.0;
    QPainterPath path;
    if (kind == 1) {
        path.moveTo(c);
        path.arcTo(box, start, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(box, start);
        path.arcTo(box, start, sweep);
        if (kind == 2) path.closeSubpath();
    }
    DrawShape(path, kind != 0, true);
}

void TQtCanvas::Arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    DrawArcShape(0, left, top, right, bottom, x3, y3, x4, y4);
}

void TQtCanvas::Pie(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    DrawArcShape(1, left, top, right, bottom, x3, y3, x4, y4);
}

void TQtCanvas::Chord(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    DrawArcShape(2, left, top, right, bottom, x3, y3, x4, y4);
}

namespace {

QPainterPath ToQPath(const TCanvasPath& path)
{
    QPainterPath q;
    q.setFillRule(path.FillMode == TFillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    for (const TCanvasPath::TElement& e : path.Elements()) {
        switch (e.Kind) {
        case TCanvasPath::pkMoveTo: q.moveTo(e.P1.X, e.P1.Y); break;
        case TCanvasPath::pkLineTo: q.lineTo(e.P1.X, e.P1.Y); break;
        case TCanvasPath::pkBezierTo: q.cubicTo(e.P1.X, e.P1.Y, e.P2.X, e.P2.Y, e.P3.X, e.P3.Y); break;
        case TCanvasPath::pkClose: q.closeSubpath(); break;
        }
    }
    return q;
}

} // namespace

void TQtCanvas::FillPath(const TCanvasPath& path) { DrawShape(ToQPath(path), true, false); }
void TQtCanvas::StrokePath(const TCanvasPath& path) { DrawShape(ToQPath(path), false, true); }
void TQtCanvas::StrokeAndFillPath(const TCanvasPath& path) { DrawShape(ToQPath(path), true, true); }

void TQtCanvas::TextOut(int x, int y, const std::string& utf8)
{
    if (utf8.empty()) return;
    TQtFontMetrics& metrics = TQtFontMetrics::Instance();
    std::vector<TQtGlyph> glyphs = metrics.Layout(Font(), utf8);
    const TQtRealizedFont& font = metrics.Realize(Font());
    const TTextMetric& m = font.Metric;
    int width = 0;
    for (const TQtGlyph& g : glyphs) width += g.Advance;

    int dx = 0;
    switch (TextAlign() & taHorizontalMask) {
    case taCenter: dx = -width / 2; break;
    case taRight: dx = -width; break;
    default: break;
    }
    int baseline = m.Ascent;
    if ((TextAlign() & taVerticalMask) == taBaseline) baseline = 0;
    else if ((TextAlign() & taVerticalMask) == taBottom) baseline = -m.Descent;

    // Text is not subject to the pen's raster operation.
    if (!Prepare(uExact, false)) return;
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setRenderHint(QPainter::TextAntialiasing, Font().Quality != fqNonAntialiased);
    FPainter->translate(x, y);
    if (Font().Escapement != 0) FPainter->rotate(-Font().Escapement / 10.0);
    if (Brush().Style == bsSolid)
        FPainter->fillRect(QRect(dx, baseline - m.Ascent, width, m.Height), ToQColor(Brush().Color));

    FPainter->setPen(ToQColor(Font().Color));
    QVector<quint32> indexes;
    QVector<QPointF> positions;
    int pos = dx;
    for (const TQtGlyph& g : glyphs) {
        if (g.Glyph != 0) {
            indexes << g.Glyph;
            positions << QPointF(pos, baseline);
        } else {
            FPainter->setFont(font.Font);
            FPainter->drawText(QPointF(pos, baseline), g.Chars);
        }
        pos += g.Advance;
    }
    if (!indexes.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(font.Raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        FPainter->drawGlyphRun(QPointF(0, 0), run);
    }
    if (Font().Style & fsUnderline)
        FPainter->fillRect(QRect(dx, baseline + font.UnderlinePos, width, font.LineWidth), ToQColor(Font().Color));
    if (Font().Style & fsStrikeOut)
        FPainter->fillRect(QRect(dx, baseline - font.StrikeOutPos, width, font.LineWidth), ToQColor(Font().Color));
}

TColor TQtCanvas::GetPixel(int x, int y)
{
    if (!FImage) return clrInvalid;
    TPoint d = LPtoDP({x, y});
    if (DeviceClip() && !DeviceClip()->Contains(d)) return clrInvalid;
    QPointF p = FBase.map(QPointF(d.X + 0.5, d.Y + 0.5)) * FImage->devicePixelRatio();
    int px = static_cast<int>(std::floor(p.x())), py = static_cast<int>(std::floor(p.y()));
    if (!FImage->valid(px, py)) return clrInvalid;
    return FromQRgb(FImage->pixel(px, py));
}

void TQtCanvas::SetPixel(int x, int y, TColor color)
{
    if (!Prepare(uExact, false)) return;
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setCompositionMode(QPainter::CompositionMode_Source);
    FPainter->fillRect(QRectF(x, y, 1, 1), ToQColor(color));
}

void TQtCanvas::DrawPlaceholder(const TRect& r)
{
    TRect n{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)};
    if (n.IsEmpty() || !Prepare(uExact, false)) return;
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor(128, 128, 128));
    pen.setWidth(0);
    FPainter->setPen(pen);
    FPainter->setBrush(QColor(240, 240, 240));
    QRectF box(n.Left, n.Top, n.Width() - 1, n.Height() - 1);
    FPainter->drawRect(box);
    FPainter->drawLine(box.topLeft(), box.bottomRight());
    FPainter->drawLine(box.topRight(), box.bottomLeft());
}

bool TQtCanvas::StretchDraw(const TRect& r, const uint8_t* data, size_t size)
{
    TPictureFormat format = DetectPictureFormat(data, size);
    QImage image;
    if (format != TPictureFormat::Unknown && format != TPictureFormat::Wmf && format != TPictureFormat::Emf &&
        size <= static_cast<size_t>(INT_MAX))
        image.loadFromData(data, static_cast<int>(size));
    if (image.isNull()) {
        DrawPlaceholder(r);
        return false;
    }
    // Reversed corners mirror the picture, as StretchBlt does.
    bool mirrorX = r.Right < r.Left, mirrorY = r.Bottom < r.Top;
    TRect n{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)};
    if (n.IsEmpty() || !Prepare(uExact, false)) return true;
    if (mirrorX || mirrorY) image = image.mirrored(mirrorX, mirrorY);
    FPainter->drawImage(QRectF(n.Left, n.Top, n.Width(), n.Height()), image);
    return true;
}
