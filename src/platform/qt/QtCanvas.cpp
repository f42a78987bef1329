#include "platform/qt/QtCanvas.h"
#include "platform/Bitmap.h"

#include "platform/qt/QtFonts.h"

#include <QGlyphRun>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <set>
#include <tuple>
#include <utility>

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

// The pixels of a one-pixel line: on each step along the longer axis the
// one whose centre lies nearest the line (half-way goes to the larger
// coordinate), from the first point on, the last point left out.
std::vector<QPoint> LinePixels(QPoint from, QPoint to)
{
    const int dx = to.x() - from.x(), dy = to.y() - from.y();
    const int major = std::max(std::abs(dx), std::abs(dy));
    std::vector<QPoint> pixels;
    pixels.reserve(static_cast<size_t>(major));
    for (int k = 0; k < major; ++k)
        pixels.emplace_back(from.x() + static_cast<int>(std::floor(double(k) * dx / major + 0.5)),
                            from.y() + static_cast<int>(std::floor(double(k) * dy / major + 0.5)));
    return pixels;
}

// Lines through the vertices: each vertex once, the last left out (it is the
// first again where the figure is closed).
std::vector<QPoint> PolylinePixels(const std::vector<QPoint>& vertices)
{
    std::vector<QPoint> pixels;
    for (size_t i = 1; i < vertices.size(); ++i) {
        const std::vector<QPoint> line = LinePixels(vertices[i - 1], vertices[i]);
        pixels.insert(pixels.end(), line.begin(), line.end());
    }
    return pixels;
}

std::vector<QPoint> PolylinePixels(const QPolygonF& points)
{
    std::vector<QPoint> vertices;
    for (const QPointF& p : points) vertices.push_back(p.toPoint());
    return PolylinePixels(vertices);
}

// The pixels of a one-pixel Bezier chain (1 + 3n points): on each fine step
// along the curve the pixel whose centre lies nearest, half-way going toward
// the middle between the chain's ends across and downward along. Where three
// pixels turn a corner whose outer two touch diagonally, the middle one goes,
// those farthest from the curve first. So a mirror-symmetric curve gives
// mirror-symmetric pixels. The last point is left out.
std::vector<QPoint> BezierPixels(const std::vector<TPoint>& points)
{
    const double middle2 = double(points.front().X) + points.back().X;
    auto roundX = [&](double x) {
        const double f = std::floor(x), r = x - f;
        if (std::abs(r - 0.5) > 1e-9) return static_cast<int>(r < 0.5 ? f : f + 1);
        return static_cast<int>(2 * f + 1 < middle2 ? f + 1 : f); // toward the middle
    };
    auto roundY = [](double y) { return static_cast<int>(std::floor(y + 0.5 + 1e-9)); };
    std::vector<QPoint> chain;
    std::vector<double> away; // each pixel's nearest approach of the curve
    for (size_t i = 0; i + 3 < points.size(); i += 3) {
        const TPoint &p0 = points[i], &p1 = points[i + 1], &p2 = points[i + 2], &p3 = points[i + 3];
        const double reach = std::hypot(p1.X - p0.X, p1.Y - p0.Y) + std::hypot(p2.X - p1.X, p2.Y - p1.Y) +
            std::hypot(p3.X - p2.X, p3.Y - p2.Y);
        const int steps = static_cast<int>(std::clamp(reach * 4, 4.0, 1e6));
        for (int k = i == 0 ? 0 : 1; k <= steps; ++k) {
            // Bernstein form, the same sums from either end.
            const double t = double(k) / steps, u = double(steps - k) / steps;
            const double x = u * u * u * p0.X + 3 * u * u * t * p1.X + 3 * u * t * t * p2.X + t * t * t * p3.X;
            const double y = u * u * u * p0.Y + 3 * u * u * t * p1.Y + 3 * u * t * t * p2.Y + t * t * t * p3.Y;
            const QPoint p(roundX(x), roundY(y));
            const double d = std::hypot(x - p.x(), y - p.y());
            if (chain.empty() || chain.back() != p) {
                chain.push_back(p);
                away.push_back(d);
            } else {
                away.back() = std::min(away.back(), d);
            }
        }
    }
    const int n = static_cast<int>(chain.size());
    std::vector<int> before(n), after(n);
    for (int k = 0; k < n; ++k) before[k] = k - 1, after[k] = k + 1;
    auto corner = [&](int k) {
        if (before[k] < 0 || after[k] >= n) return false;
        const QPoint &a = chain[before[k]], &b = chain[after[k]];
        return std::abs(a.x() - b.x()) == 1 && std::abs(a.y() - b.y()) == 1;
    };
    std::vector<int> order;
    for (int k = 0; k < n; ++k)
        if (corner(k)) order.push_back(k);
    std::sort(order.begin(), order.end(), [&](int l, int r) {
        const double dl = std::abs(2 * chain[l].x() - middle2), dr = std::abs(2 * chain[r].x() - middle2);
        return std::tie(away[r], dl, chain[l].ry()) < std::tie(away[l], dr, chain[r].ry());
    });
    std::vector<bool> gone(n, false);
    for (int k : order) {
        if (!corner(k)) continue;
        gone[k] = true;
        after[before[k]] = after[k];
        before[after[k]] = before[k];
    }
    std::vector<QPoint> pixels;
    for (int k = 0; k < n; ++k)
        if (!gone[k]) pixels.push_back(chain[k]);
    if (!pixels.empty()) pixels.pop_back();
    return pixels;
}

// The pixels in their order, each where it first comes.
std::vector<QPoint> FirstOfEach(const std::vector<QPoint>& pixels)
{
    std::set<std::pair<int, int>> seen;
    std::vector<QPoint> once;
    for (const QPoint& p : pixels)
        if (seen.insert({p.x(), p.y()}).second) once.push_back(p);
    return once;
}

// Of n, n - 2, n - 4 ... down to 0 or 1, the value nearest t; half-way goes
// to the smaller.
int NearestOfParity(double t, int n)
{
    const int low = n & 1;
    const int m = static_cast<int>(std::ceil((t - low - 1) / 2 - 1e-9));
    return std::clamp(low + 2 * m, low, n);
}

// A quarter of an ellipse outline in half pixels from its centre, from the
// end of the horizontal semi-axis a to that of the vertical one b (each the
// distance of the outermost pixel centre, doubled), every pixel of it. Where
// the curve is flatter than a diagonal each column takes the pixel nearest
// it, elsewhere each row; mirrored, quarters make an outline symmetric about
// its centre.
std::vector<QPoint> QuarterEllipse(int a, int b)
{
    // Vertices counted in pixels from the innermost column and row.
    const int a0 = a & 1, b0 = b & 1;
    std::vector<QPoint> vertices{{(a - a0) / 2, 0}};
    if (a > 0 && b > 0) {
        auto across = [](int t, int along, int other) {
            return other * std::sqrt(std::max(0.0, 1.0 - double(t) * t / (double(along) * along)));
        };
        const double diagonal = std::hypot(double(a), double(b));
        for (int v = b0; v <= b * (b / diagonal); v += 2)
            vertices.emplace_back((NearestOfParity(across(v, b, a), a) - a0) / 2, (v - b0) / 2);
        std::vector<QPoint> flat;
        for (int u = a0; u <= a * (a / diagonal); u += 2)
            flat.emplace_back((u - a0) / 2, (NearestOfParity(across(u, a, b), b) - b0) / 2);
        vertices.insert(vertices.end(), flat.rbegin(), flat.rend());
    }
    vertices.emplace_back(0, (b - b0) / 2);
    std::vector<QPoint> quarter = PolylinePixels(vertices);
    quarter.push_back(vertices.back());
    for (QPoint& p : quarter) p = {2 * p.x() + a0, 2 * p.y() + b0};
    return quarter;
}

// The outline of a box, right and bottom excluded, whose corners are
// quarters of an ellipse cw x ch pixels (as large as the box: an ellipse).
// Its pixels run counter-clockwise from the right side's middle, each once.
std::vector<QPoint> RoundBoxPixels(int left, int top, int right, int bottom, int cw, int ch)
{
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const int w = right - left, h = bottom - top;
    if (w == 0 || h == 0) return {};
    cw = std::max(1, std::abs(std::clamp(cw, -w, w)));
    ch = std::max(1, std::abs(std::clamp(ch, -h, h)));
    const std::vector<QPoint> quarter = QuarterEllipse(cw - 1, ch - 1);
    // The corner ellipses' centres, doubled.
    const int east = 2 * right - cw - 1, west = 2 * left + cw - 1, north = 2 * top + ch - 1,
              south = 2 * bottom - ch - 1;
    std::vector<QPoint> corners;
    auto add = [&](int cx, int cy, int sx, int sy, bool backwards) {
        for (size_t i = 0; i < quarter.size(); ++i) {
            const QPoint& d = quarter[backwards ? quarter.size() - 1 - i : i];
            corners.emplace_back((cx + sx * d.x()) / 2, (cy + sy * d.y()) / 2);
        }
    };
    add(east, north, 1, -1, false);
    add(west, north, -1, -1, true);
    add(west, south, -1, 1, false);
    add(east, south, 1, 1, true);
    corners.push_back(corners.front());
    const std::vector<QPoint> outline = FirstOfEach(PolylinePixels(corners));
    return outline.empty() ? std::vector<QPoint>{corners.front()} : outline;
}

// The path without the line that closes a figure back to its start: a fill
// closes its figures itself, the same ink, and a PDF writer writes that line
// and a close operator for every figure it is given closed.
QPainterPath OpenFigures(const QPainterPath& path)
{
    QPainterPath open;
    open.setFillRule(path.fillRule());
    const int n = path.elementCount();
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.isMoveTo()) {
            start = i;
            open.moveTo(e);
        } else if (e.isLineTo()) {
            const bool closing =
                (i + 1 == n || path.elementAt(i + 1).isMoveTo()) && QPointF(e) == path.elementAt(start);
            if (!closing) open.lineTo(e);
        } else if (e.isCurveTo() && i + 2 < n) {
            open.cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
            i += 2;
        }
    }
    return open;
}

} // namespace

TQtCanvas::TQtCanvas(QPaintDevice* device, int pixelsPerInch)
    : TCanvas(&TQtFontMetrics::Instance()),
      FOwnPainter(std::make_unique<QPainter>(device))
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
    FlushText();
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
        FRaster = FPainter->paintEngine() && FPainter->paintEngine()->type() == QPaintEngine::Raster;
        FPdf = FPainter->paintEngine() && FPainter->paintEngine()->type() == QPaintEngine::Pdf;
        FJoinText = FPdf;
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

void TQtCanvas::SetTransform(const QTransform& t)
{
    if (FApplied.Transform && *FApplied.Transform == t) return;
    FPainter->setWorldTransform(t);
    FApplied.Transform = t;
}

void TQtCanvas::SetClip(const std::optional<TRect>& clip)
{
    if (FApplied.ClipKnown && FApplied.Clip == clip) return;
    // The clip is given in the base transform's coordinates.
    SetTransform(FBase);
    if (clip)
        FPainter->setClipRect(QRect(clip->Left, clip->Top, clip->Width(), clip->Height()));
    else
        FPainter->setClipping(false);
    FApplied.ClipKnown = true;
    FApplied.Clip = clip;
}

void TQtCanvas::SetComposition(QPainter::CompositionMode mode)
{
    if (FApplied.Composition == mode) return;
    FPainter->setCompositionMode(mode);
    FApplied.Composition = mode;
}

void TQtCanvas::SetHint(QPainter::RenderHint hint, bool on)
{
    // A PDF writer writes the same whatever the hints, but the colour again
    // after each change of them.
    if (FPdf) return;
    if (FApplied.Hints && FApplied.Hints->testFlag(hint) == on) return;
    FPainter->setRenderHint(hint, on);
    FApplied.Hints = FPainter->renderHints();
}

void TQtCanvas::SetBrushOrigin(const QPointF& origin)
{
    if (FApplied.BrushOrigin == origin) return;
    FPainter->setBrushOrigin(origin);
    FApplied.BrushOrigin = origin;
}

bool TQtCanvas::Prepare(TUse use, bool rasterOp)
{
    if (!FHoldText) FlushText();
    const TState& s = State();
    if (!FPainter->isActive() || (s.Clip && s.Clip->IsEmpty())) return false;
    SetClip(s.Clip);
    TPoint o = Offset();
    const double half = use == uShape && s.Antialias ? 0.5 : 0.0; // the transform's share of the offset
    SetTransform(QTransform::fromTranslate(o.X + half, o.Y + half) * FBase);
    bool xorMode = rasterOp && s.Pen.Mode == pmXor && FRasterOps;
    SetComposition(xorMode ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    SetHint(QPainter::Antialiasing, s.Antialias && !xorMode);
    SetHint(QPainter::SmoothPixmapTransform, s.Antialias);
    SetBrushOrigin(QPointF(-o.X - half, -o.Y - half));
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
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,      Qt::HorPattern,   Qt::VerPattern,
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
    const bool pixels = DrawsPixels(pen, points.boundingRect());
    auto draw = [&] {
        if (pixels) {
            for (qsizetype i = 1; i < points.size(); ++i)
                FillLinePixels(points[i - 1].toPoint(), points[i].toPoint(), FPainter->pen());
            if (closed) FillLinePixels(points.back().toPoint(), points.front().toPoint(), FPainter->pen());
        } else if (closed)
            FPainter->drawPolygon(points);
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

// A one-pixel pen on a device of pixels fills whole canvas pixels as GDI
// lights them: Qt's own one-pixel lines and curves light others, and where a
// canvas pixel spans several device pixels (a high-density image or window)
// they would be thinner than the fills beside them. Figures too large to go
// pixel by pixel are left to Qt.
bool TQtCanvas::DrawsPixels(const QPen& pen, const QRectF& bounds) const
{
    constexpr double extent = 1 << 16, reach = 1 << 28;
    return FRaster && pen.isCosmetic() && pen.widthF() == 0 && !Antialias() && bounds.width() <= extent &&
        bounds.height() <= extent && std::abs(bounds.left()) <= reach && std::abs(bounds.top()) <= reach &&
        std::abs(bounds.right()) <= reach && std::abs(bounds.bottom()) <= reach;
}

// Fills the pixels in drawing order, dashes counted in canvas pixels along
// them; neighbours in a row or a column go as one rectangle.
void TQtCanvas::FillLinePixels(QPoint From, QPoint To, const QPen& pen)
{
    // A solid level or upright line is one run: its rectangle, without the
    // pixels one by one (staff lines, stems, bar lines).
    if (pen.style() == Qt::SolidLine && (From.x() == To.x() || From.y() == To.y())) {
        if (From == To) return;
        const int left = To.x() < From.x() ? To.x() + 1 : From.x(), top = To.y() < From.y() ? To.y() + 1 : From.y();
        const int right = To.x() > From.x() ? To.x() - 1 : From.x(), bottom = To.y() > From.y() ? To.y() - 1 : From.y();
        FPainter->fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), pen.color());
        return;
    }
    FillPixels(LinePixels(From, To), pen);
}

void TQtCanvas::FillPixels(const std::vector<QPoint>& pixels, const QPen& pen)
{
    const QList<qreal> dashes = pen.style() == Qt::SolidLine ? QList<qreal>{} : pen.dashPattern();
    qreal period = 0;
    for (qreal d : dashes) period += d;
    auto on = [&](size_t k) {
        if (period <= 0) return true;
        qreal t = std::fmod(k + 0.5, period);
        for (qsizetype i = 0; i < dashes.size(); ++i) {
            if (t < dashes[i]) return i % 2 == 0;
            t -= dashes[i];
        }
        return false;
    };
    QRect run;
    auto flush = [&] {
        if (!run.isNull()) FPainter->fillRect(run, pen.color());
        run = QRect();
    };
    for (size_t k = 0; k < pixels.size(); ++k) {
        if (!on(k)) {
            flush();
            continue;
        }
        const QPoint& p = pixels[k];
        const bool extends = !run.isNull() &&
            ((run.height() == 1 && p.y() == run.top() && (p.x() == run.right() + 1 || p.x() == run.left() - 1)) ||
             (run.width() == 1 && p.x() == run.left() && (p.y() == run.bottom() + 1 || p.y() == run.top() - 1)));
        if (extends) {
            run = run.united(QRect(p, QSize(1, 1)));
        } else {
            flush();
            run = QRect(p, QSize(1, 1));
        }
    }
    flush();
}

// Fills the path, then strokes it: a pen that draws pixels follows the
// outline's pixels when there is an outline, the path's flattened figures
// otherwise.
void TQtCanvas::DrawShape(const QPainterPath& path, bool fill, bool stroke, const TOutline& outline)
{
    // A shape without an outline on a PDF writer: the path takes the smoothing
    // offset, the same coordinates to the bit where the base transform only
    // moves them.
    if (FPdf && FBase.type() <= QTransform::TxTranslate && !(stroke && PenVisible())) {
        if (!fill || Brush().Style == bsClear || !Prepare(uFill, true)) return;
        FillShape(OpenFigures(State().Antialias ? path.translated(0.5, 0.5) : path));
        return;
    }
    if (!Prepare(uShape, true)) return;
    const QPen pen = MakePen();
    const bool pixels = stroke && PenVisible() && DrawsPixels(pen, path.controlPointRect());
    // Under a pixel outline, whose pixel centres lie on whole coordinates, the
    // fill takes the pixels whose centres lie inside the path, so that it meets
    // the outline on every side.
    if (fill && Brush().Style != bsClear) FillShape(pixels ? path.translated(0.5, 0.5) : path);
    if (!stroke || !PenVisible()) return;
    std::vector<std::vector<QPoint>> figures;
    if (pixels && outline)
        figures.push_back(outline());
    else if (pixels)
        for (const QPolygonF& figure : path.toSubpathPolygons()) figures.push_back(PolylinePixels(figure));
    auto draw = [&](const QPen& p) {
        if (!pixels) StrokeShape(path, p);
        for (const std::vector<QPoint>& figure : figures) FillPixels(figure, p);
    };
    if (DashGapsOpaque()) {
        QPen gaps = pen;
        gaps.setStyle(Qt::SolidLine);
        gaps.setColor(ToQColor(Brush().Color));
        draw(gaps);
    }
    draw(pen);
}

// On a PDF writer the shape takes the painter's own pen and brush, left set
// for the next one: fillPath and strokePath would put the previous ones back
// after each shape, and the writer would write both again for every stem and
// beam. The painter takes a brush as new unless it is the same object.
void TQtCanvas::FillShape(const QPainterPath& path)
{
    if (!FPdf) {
        FPainter->fillPath(path, MakeBrush());
        return;
    }
    SetFill();
    FPainter->drawPath(path);
}

void TQtCanvas::SetFill()
{
    const QBrush brush = MakeBrush();
    if (!(FFill == brush)) FFill = brush;
    FPainter->setPen(Qt::NoPen);
    FPainter->setBrush(FFill);
}

void TQtCanvas::StrokeShape(const QPainterPath& path, const QPen& pen)
{
    if (!FPdf) {
        FPainter->strokePath(path, pen);
        return;
    }
    FPainter->setPen(pen);
    FPainter->setBrush(Qt::NoBrush);
    FPainter->drawPath(path);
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
    DrawShape(path, false, true, [&] { return BezierPixels(points); });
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
    const QRect box(r.Left, r.Top, r.Width(), r.Height());
    if (FPdf) {
        SetFill();
        FPainter->drawRect(box);
    } else {
        FPainter->fillRect(box, MakeBrush());
    }
}

void TQtCanvas::Draw(int x, int y, const TBitmap& bitmap)
{
    if (bitmap.Width <= 0 || bitmap.Height <= 0 || !Prepare(uExact, false)) return;
    // The pixels are 0x00RRGGBB rows, as an RGB32 image keeps them.
    const QImage image(reinterpret_cast<const uchar*>(bitmap.Pixels.data()), bitmap.Width, bitmap.Height,
                       bitmap.Width * 4, QImage::Format_RGB32);
    FPainter->drawImage(QPoint(x, y), image);
}

void TQtCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    QPainterPath path;
    // The corners are ellipses of that size, drawn as Ellipse draws them.
    path.addRoundedRect(FigureBox(left, top, right, bottom), std::max(0, std::abs(cornerWidth) - 1) / 2.0,
                        std::max(0, std::abs(cornerHeight) - 1) / 2.0);
    DrawShape(path, true, true, [&] { return RoundBoxPixels(left, top, right, bottom, cornerWidth, cornerHeight); });
}

void TQtCanvas::Ellipse(int left, int top, int right, int bottom)
{
    QPainterPath path;
    path.addEllipse(FigureBox(left, top, right, bottom));
    DrawShape(path, true, true, [&] { return RoundBoxPixels(left, top, right, bottom, INT_MAX, INT_MAX); });
}

void TQtCanvas::DrawArcShape(int kind, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    QRectF box = FigureBox(left, top, right, bottom);
    QPointF c = box.center();
    double rx = std::max(box.width() / 2, 1e-9), ry = std::max(box.height() / 2, 1e-9);
    // The radial through a point meets the ellipse at this parameter angle (degrees, counter-clockwise).
    auto angle = [&](int x, int y) {
        return std::atan2(-(y - c.y()) / ry, (x - c.x()) / rx) * 180.0 / std::numbers::pi;
    };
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
    // The arc runs from the outline pixel nearest its start up to, without, the
    // one nearest its end; the lines of a pie or a chord close it.
    auto outline = [&] {
        const std::vector<QPoint> ellipse = RoundBoxPixels(left, top, right, bottom, INT_MAX, INT_MAX);
        const size_t n = ellipse.size();
        if (n == 0) return ellipse;
        auto nearest = [&](double degrees) {
            const double t = degrees * std::numbers::pi / 180.0;
            const QPointF p(c.x() + rx * std::cos(t), c.y() - ry * std::sin(t));
            auto distance = [&](size_t i) { return std::hypot(ellipse[i].x() - p.x(), ellipse[i].y() - p.y()); };
            size_t best = 0;
            for (size_t i = 1; i < n; ++i)
                if (distance(i) < distance(best)) best = i;
            return best;
        };
        const size_t first = nearest(start), last = nearest(start + sweep);
        size_t count = (last + n - first) % n;
        if (count == 0 && sweep > 180) count = n;
        std::vector<QPoint> pixels;
        for (size_t i = 0; i < count; ++i) pixels.push_back(ellipse[(first + i) % n]);
        std::vector<QPoint> closing;
        const QPoint centre(static_cast<int>(std::floor(c.x() + 0.5)), static_cast<int>(std::floor(c.y() + 0.5)));
        if (kind == 1) closing = {ellipse[last], centre, ellipse[first]};
        if (kind == 2) closing = {ellipse[last], ellipse[first]};
        const std::vector<QPoint> lines = PolylinePixels(closing);
        pixels.insert(pixels.end(), lines.begin(), lines.end());
        return FirstOfEach(pixels);
    };
    DrawShape(path, kind != 0, true, outline);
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
    TQtFontMetrics& metrics = TQtFontMetrics::Instance();
    std::vector<TQtGlyph> glyphs = metrics.Layout(Font(), utf8);
    const int width = TQtFontMetrics::Width(glyphs);
    TCanvas::MoveTo(x + (Metrics() == &metrics ? width : TextWidth(utf8)), y);
    if (utf8.empty()) return;
    const TQtRealizedFont& font = metrics.Realize(Font());
    const TTextMetric& m = font.Metric;

    int dx = 0;
    switch (TextAlign() & taHorizontalMask) {
    case taCenter: dx = -width / 2; break;
    case taRight: dx = -width; break;
    default: break;
    }
    int baseline = m.Ascent;
    if ((TextAlign() & taVerticalMask) == taBaseline)
        baseline = 0;
    else if ((TextAlign() & taVerticalMask) == taBottom)
        baseline = -m.Descent;

    const bool join = FJoinText && Font().Escapement == 0 && font.XScale == 1 && Brush().Style != bsSolid &&
        !(Font().Style & (fsUnderline | fsStrikeOut)) &&
        std::all_of(glyphs.begin(), glyphs.end(), [](const TQtGlyph& g) { return g.Glyph != 0; });
    if (join) {
        const QColor color = ToQColor(Font().Color);
        const bool smooth = Font().Quality != fqNonAntialiased;
        TTextRun& r = FTextRun;
        if (!r.Indexes.isEmpty() &&
            !(r.Font == font.Raw && r.Color == color && r.Smooth == smooth && r.Antialias == Antialias() &&
              r.Clip == State().Clip))
            FlushText();
        FHoldText = true;
        const bool ready = Prepare(uExact, false);
        FHoldText = false;
        if (!ready) return;
        if (r.Indexes.isEmpty()) {
            r.Font = font.Raw;
            r.Color = color;
            r.Smooth = smooth;
            r.Antialias = Antialias();
            r.Clip = State().Clip;
        }
        // Positions in the base transform's coordinates: the run is drawn
        // without the text's own translation.
        const TPoint o = Offset();
        int pos = o.X + x + dx;
        for (const TQtGlyph& g : glyphs) {
            r.Indexes << g.Glyph;
            r.Positions << QPointF(pos, o.Y + y + baseline);
            pos += g.Advance;
        }
        return;
    }

    // Text is not subject to the pen's raster operation.
    if (!Prepare(uExact, false)) return;
    SetHint(QPainter::Antialiasing, false);
    SetHint(QPainter::TextAntialiasing, Font().Quality != fqNonAntialiased);
    QTransform at = FPainter->worldTransform();
    at.translate(x, y);
    if (Font().Escapement != 0) at.rotate(-Font().Escapement / 10.0);
    SetTransform(at);
    if (Brush().Style == bsSolid)
        FPainter->fillRect(QRect(dx, baseline - m.Ascent, width, m.Height), ToQColor(Brush().Color));

    FPainter->setPen(ToQColor(Font().Color));
    // A font of a given width draws its glyphs stretched; the places stay the layout's.
    const double sx = font.XScale;
    if (sx != 1) SetTransform(QTransform(at).scale(sx, 1));
    QVector<quint32> indexes;
    QVector<QPointF> positions;
    int pos = dx;
    for (const TQtGlyph& g : glyphs) {
        if (g.Glyph != 0) {
            indexes << g.Glyph;
            positions << QPointF(pos / sx, baseline);
        } else {
            FPainter->setFont(g.Text ? font.TextFont : font.Font);
            FPainter->drawText(QPointF(pos / sx, baseline), g.Chars);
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
    if (sx != 1) SetTransform(at);
    if (Font().Style & fsUnderline)
        FPainter->fillRect(QRect(dx, baseline + font.UnderlinePos, width, font.LineWidth), ToQColor(Font().Color));
    if (Font().Style & fsStrikeOut)
        FPainter->fillRect(QRect(dx, baseline - font.StrikeOutPos, width, font.LineWidth), ToQColor(Font().Color));
}

void TQtCanvas::FlushText()
{
    TTextRun& r = FTextRun;
    if (r.Indexes.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(r.Font);
    run.setGlyphIndexes(r.Indexes);
    run.setPositions(r.Positions);
    r.Indexes.clear();
    r.Positions.clear();
    if (!FPainter->isActive()) return;
    // The clip and the rest of the state are the run's: Prepare set them for
    // its last text and nothing has been drawn since.
    SetHint(QPainter::Antialiasing, false);
    SetHint(QPainter::TextAntialiasing, r.Smooth);
    SetTransform(FBase);
    FPainter->setPen(r.Color);
    FPainter->drawGlyphRun(QPointF(0, 0), run);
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
    SetHint(QPainter::Antialiasing, false);
    SetComposition(QPainter::CompositionMode_Source);
    FPainter->fillRect(QRectF(x, y, 1, 1), ToQColor(color));
}

void TQtCanvas::DrawPlaceholder(const TRect& r)
{
    TRect n{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)};
    if (n.IsEmpty() || !Prepare(uExact, false)) return;
    SetHint(QPainter::Antialiasing, false);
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
