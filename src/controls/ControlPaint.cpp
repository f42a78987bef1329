/*
 * Draws the parts the controls share (buttons, scroll arrows, edges, frames, underlined text,
 * pictures) and converts fonts between the canvas and Qt. Work that needs a real painter goes
 * through TCanvasPainter, which borrows the QPainter behind the canvas for one call and tests
 * false where there is none. Edges, frames and text use only canvas calls, so they need no such
 * painter. The picture functions leave their input alone and return a changed copy, which
 * DrawImage can then place; a null picture passes through all of them without effect.
 */
#include "controls/ControlPaint.h"

#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtStrings.h"

#include <cmath>

#include <QApplication>
#include <qdrawutil.h>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

// The canvas's painter set up for drawing in logical coordinates of the
// canvas, clipped as the canvas; nil on canvases that do not paint.
class TCanvasPainter {
public:
    explicit TCanvasPainter(TCanvas& canvas) : FCanvas(dynamic_cast<TQtCanvas*>(&canvas))
    {
        // An inactive painter counts as no painter. Clearing FCanvas makes the bool conversion
        // false and also keeps the destructor from restoring a state that was never saved.
        if (!FCanvas || !FCanvas->Painter().isActive()) {
            FCanvas = nullptr;
            return;
        }
        QPainter& p = FCanvas->Painter();
        // Paired with restore in the destructor: the composition mode, clip, transform, pens and
        // brushes set from here on last only as long as this object, and the canvas's painter then
        // continues as it was.
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.resetTransform();
        // The clip comes in device coordinates, so it is set after the transform is reset and
        // before the translation below; in another order it would be shifted by the origin.
        if (auto clip = canvas.DeviceClip())
            p.setClipRect(QRect(clip->Left, clip->Top, clip->Width(), clip->Height()));
        else
            p.setClipping(false);
        // Only the position of the logical origin is carried over, not a scale. With the origin at
        // device (10, 20), a point drawn at (3, 4) lands on (13, 24).
        const TPoint origin = canvas.LPtoDP({0, 0});
        p.translate(origin.X, origin.Y);
    }
    ~TCanvasPainter()
    {
        if (FCanvas) FCanvas->Painter().restore();
    }
    // Both operators use FCanvas unchecked, so callers test the object first.
    QPainter* operator->() { return &FCanvas->Painter(); }
    QPainter& operator*() { return FCanvas->Painter(); }
    explicit operator bool() const { return FCanvas != nullptr; }

private:
    TQtCanvas* FCanvas;
};

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// Normal gives Raised and Enabled, Hot adds MouseOver, Pressed swaps Raised for Sunken, and
// Disabled keeps Raised alone.
QStyle::State StateFlags(TThemeState state)
{
    QStyle::State flags = QStyle::State_Raised;
    if (state != TThemeState::Disabled) flags |= QStyle::State_Enabled;
    if (state == TThemeState::Hot) flags |= QStyle::State_MouseOver;
    if (state == TThemeState::Pressed) flags = (flags & ~QStyle::State_Raised) | QStyle::State_Sunken;
    return flags;
}

// A filled arrow head of the classic scroll arrows, centred in r.
void DrawArrowHead(QPainter& p, const QRect& r, TArrowDirection direction, const QColor& color)
{
    // The head is size pixels deep and 2 * size - 1 wide at its base, and half sets its middle on
    // the centre of r. For a 16 x 16 box at (0, 0), size is 5 and half is 2, so the Up arrow has
    // its tip at (8, 6) and its base from (4, 10) to (12, 10). The minimum of 2 keeps an arrow
    // visible in tiny boxes.
    const int size = std::max(2, std::min(r.width(), r.height()) / 3);
    const int cx = r.left() + r.width() / 2;
    const int cy = r.top() + r.height() / 2;
    const int half = size / 2;
    QPolygon head;
    switch (direction) {
    case TArrowDirection::Up:
        head << QPoint(cx, cy - half) << QPoint(cx - size + 1, cy + size - half - 1)
             << QPoint(cx + size - 1, cy + size - half - 1);
        break;
    case TArrowDirection::Down:
        head << QPoint(cx, cy + half) << QPoint(cx - size + 1, cy - size + half + 1)
             << QPoint(cx + size - 1, cy - size + half + 1);
        break;
    case TArrowDirection::Left:
        head << QPoint(cx - half, cy) << QPoint(cx + size - half - 1, cy - size + 1)
             << QPoint(cx + size - half - 1, cy + size - 1);
        break;
    case TArrowDirection::Right:
        head << QPoint(cx + half, cy) << QPoint(cx - size + half + 1, cy - size + 1)
             << QPoint(cx - size + half + 1, cy + size - 1);
        break;
    }
    // Pen and brush share the colour because the polygon's outline belongs to the arrow; without
    // the pen it would come out smaller.
    p.setPen(color);
    p.setBrush(color);
    p.drawPolygon(head);
}

} // namespace

bool ThemesEnabled()
{
    const QStyle* style = QApplication::style();
    return style && style->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0;
}

void DrawThemedButton(TCanvas& canvas, const TRect& r, TThemeState state)
{
    TCanvasPainter p(canvas);
    if (!p || r.IsEmpty()) return;
    QStyleOptionButton option;
    option.rect = ToQRect(r);
    option.state = StateFlags(state);
    option.palette = QApplication::palette();
    // The bevel element is the button without its label, so the caller draws caption and picture
    // on top.
    QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &option, &*p);
}

TRect DrawClassicButton(TCanvas& canvas, const TRect& r, bool pushed)
{
    TCanvasPainter p(canvas);
    if (p && !r.IsEmpty()) {
        const QPalette palette = QApplication::palette();
        const QBrush face(ToQColor(clBtnFace));
        qDrawWinButton(&*p, ToQRect(r), palette, pushed, &face);
    }
    // The inside is returned even when nothing was painted, so layout is the same on every canvas.
    // The 2 pixels are the thickness of the frame: (0, 0, 75, 25) gives (2, 2, 73, 23).
    return InflateRect(r, -2, -2);
}

void DrawThemedScrollArrow(TCanvas& canvas, const TRect& r, TArrowDirection direction, TThemeState state)
{
    TCanvasPainter p(canvas);
    if (!p || r.IsEmpty()) return;
    QStyle* style = QApplication::style();
    QStyleOptionButton button;
    button.rect = ToQRect(r);
    button.state = StateFlags(state);
    button.palette = QApplication::palette();
    style->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, &*p);
    QStyleOption arrow;
    arrow.rect = button.rect;
    arrow.state = button.state;
    arrow.palette = button.palette;
    // Only the arrow moves when pressed, by the distance the style itself prescribes for button
    // contents; the panel stays in place.
    if (state == TThemeState::Pressed)
        arrow.rect.translate(style->pixelMetric(QStyle::PM_ButtonShiftHorizontal),
                             style->pixelMetric(QStyle::PM_ButtonShiftVertical));
    // Indexed by the value of TArrowDirection, so the order must stay Left, Up, Right, Down.
    static const QStyle::PrimitiveElement arrows[] = {QStyle::PE_IndicatorArrowLeft, QStyle::PE_IndicatorArrowUp,
                                                      QStyle::PE_IndicatorArrowRight, QStyle::PE_IndicatorArrowDown};
    style->drawPrimitive(arrows[static_cast<int>(direction)], &arrow, &*p);
}

void DrawClassicScrollArrow(TCanvas& canvas, const TRect& r, TArrowDirection direction, bool pushed)
{
    TCanvasPainter p(canvas);
    if (!p || r.IsEmpty()) return;
    const QPalette palette = QApplication::palette();
    QRect box = ToQRect(r);
    if (pushed) {
        p->fillRect(box, ToQColor(clBtnFace));
        p->setPen(ToQColor(clBtnShadow));
        p->setBrush(Qt::NoBrush);
        // A QPainter outline drawn with a thin pen reaches one pixel past the rectangle's width
        // and height, hence the shrinking by 1 to stay inside r.
        p->drawRect(box.adjusted(0, 0, -1, -1));
        // Moves only the arrow drawn below, since the frame is already painted.
        box.translate(1, 1);
    } else {
        const QBrush face(ToQColor(clBtnFace));
        qDrawWinButton(&*p, box, palette, false, &face);
    }
    DrawArrowHead(*p, box, direction, ToQColor(clBtnText));
}

void DrawEdge(TCanvas& canvas, TRect& r, unsigned edge, unsigned flags)
{
    struct TBorder {
        unsigned Bit;
        TColor TopLeft, BottomRight;
    };
    // Outer border first, then the inner one inside it.
    const TBorder outer[] = {{BDR_RAISEDOUTER, cl3DLight, cl3DDkShadow},
                             {BDR_SUNKENOUTER, clBtnShadow, clBtnHighlight}};
    const TBorder inner[] = {{BDR_RAISEDINNER, clBtnHighlight, clBtnShadow},
                             {BDR_SUNKENINNER, cl3DDkShadow, cl3DLight}};
    TRect box = r;
    const TBrush saved = canvas.Brush();
    auto drawBorder = [&](const TBorder* kinds) {
        for (int i = 0; i < 2; ++i) {
            // The raised kind is tested first and the loop returns after one match, so at most one
            // outer and one inner border are drawn even if both bits of a pair are set.
            if (!(edge & kinds[i].Bit)) continue;
            canvas.SetBrush({kinds[i].TopLeft, bsSolid});
            if (flags & BF_LEFT) canvas.FillRect({box.Left, box.Top, box.Left + 1, box.Bottom});
            if (flags & BF_TOP) canvas.FillRect({box.Left, box.Top, box.Right, box.Top + 1});
            canvas.SetBrush({kinds[i].BottomRight, bsSolid});
            // Bottom and right are painted after left and top, so they own the top-right and
            // bottom-left corner pixels.
            if (flags & BF_BOTTOM) canvas.FillRect({box.Left, box.Bottom - 1, box.Right, box.Bottom});
            if (flags & BF_RIGHT) canvas.FillRect({box.Right - 1, box.Top, box.Right, box.Bottom});
            // Only sides that were drawn move inwards, so the inner border nests in the outer one
            // and an omitted side keeps its full extent. With both borders and BF_RECT, (0, 0, 20,
            // 20) shrinks to (2, 2, 18, 18).
            if (flags & BF_LEFT) ++box.Left;
            if (flags & BF_TOP) ++box.Top;
            if (flags & BF_RIGHT) --box.Right;
            if (flags & BF_BOTTOM) --box.Bottom;
            return;
        }
    };
    drawBorder(outer);
    drawBorder(inner);
    if (flags & BF_MIDDLE) {
        canvas.SetBrush({clBtnFace, bsSolid});
        canvas.FillRect(box);
    }
    canvas.SetBrush(saved);
    if (flags & BF_ADJUST) r = box;
}

void Frame3D(TCanvas& canvas, TRect& r, TColor topColor, TColor bottomColor, int width)
{
    const TPen saved = canvas.Pen();
    TPen pen = saved;
    pen.Width = 1;
    pen.Style = psSolid;
    pen.Mode = pmCopy;
    // The lines below are given by the pixels they run through, so Right and Bottom first step
    // back onto the last pixels inside r; the increments after the loop undo this. With width 1,
    // (0, 0, 10, 10) ends as (1, 1, 9, 9). A width of 0 or less draws nothing and leaves r as it
    // was.
    --r.Bottom;
    --r.Right;
    while (width-- > 0) {
        pen.Color = topColor;
        canvas.SetPen(pen);
        canvas.Polyline({{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top}});
        pen.Color = bottomColor;
        canvas.SetPen(pen);
        // The last point lies one pixel beyond r.Left, which suits line drawing that leaves out
        // its end point: the lower-left corner is still covered.
        canvas.Polyline({{r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left - 1, r.Bottom}});
        r = InflateRect(r, -1, -1);
    }
    ++r.Bottom;
    ++r.Right;
    canvas.SetPen(saved);
}

void TextOutUnderlined(TCanvas& canvas, int x, int y, const std::string& before, const std::string& key,
                       const std::string& after)
{
    const TFont font = canvas.Font();
    canvas.TextOut(x, y, before);
    // Each part starts where the measured width of the one before ends, so key is measured while
    // the underlined font is still selected.
    x += canvas.TextWidth(before);
    TFont underlined = font;
    underlined.Style |= fsUnderline;
    canvas.SetFont(underlined);
    canvas.TextOut(x, y, key);
    x += canvas.TextWidth(key);
    canvas.SetFont(font);
    canvas.TextOut(x, y, after);
}

bool RectVisible(const TCanvas& canvas, const TRect& r)
{
    const TRect clip = canvas.ClipBox();
    return !IntersectRect(clip, r).IsEmpty();
}

void DrawImage(TCanvas& canvas, int x, int y, const QImage& image)
{
    if (image.isNull()) return;
    TCanvasPainter p(canvas);
    if (p) p->drawImage(x, y, image);
}

QImage TransparentBitmap(const QImage& image)
{
    if (image.isNull()) return image;
    // The conversion makes every scan line an array of 32-bit QRgb values, which the cast below
    // depends on.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    // Taken before the loop, which clears this very pixel. The comparison covers alpha as well as
    // colour, so a pixel of the same colour but another opacity stays.
    const QRgb key = result.pixel(0, result.height() - 1);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if (line[x] == key) line[x] = 0;
    }
    return result;
}

QImage Silhouette(const QImage& image, TColor color)
{
    if (image.isNull()) return image;
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb fill = ToQColor(color).rgb();
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        // Partial transparency is cut to all or nothing: alpha 128 takes the fill colour, which
        // rgb() makes fully opaque, and alpha 127 becomes transparent.
        for (int x = 0; x < result.width(); ++x) line[x] = qAlpha(line[x]) >= 128 ? fill : 0;
    }
    return result;
}

QImage EmbossedImage(const QImage& image)
{
    if (image.isNull()) return image;
    // One pixel larger each way to hold the shifted highlight: a 16 x 16 picture gives 17 x 17.
    // The shadow is drawn second, so the highlight shows only where the shadow does not cover it.
    QImage result(image.width() + 1, image.height() + 1, QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    QPainter p(&result);
    p.drawImage(1, 1, Silhouette(image, clBtnHighlight));
    p.drawImage(0, 0, Silhouette(image, clBtnShadow));
    return result;
}

void FillCheckerboard(TCanvas& canvas, const TRect& r, TColor background, TColor foreground)
{
    TCanvasPainter p(canvas);
    if (!p || r.IsEmpty()) return;
    // An even tile size lets the pattern continue unbroken from tile to tile. The brush repeats
    // from the painter's origin, not from r, so neighbouring fills join without a seam.
    QImage tile(8, 8, QImage::Format_RGB32);
    const QRgb bg = ToQColor(background).rgb();
    const QRgb fg = ToQColor(foreground).rgb();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) tile.setPixel(x, y, (x % 2) == (y % 2) ? fg : bg);
    p->fillRect(ToQRect(r), QBrush(tile));
}

TFont FontFromQFont(const QFont& font)
{
    TFont result;
    result.Name = FromQString(font.family());
    // Qt reports a pixel size of -1 for fonts set in points. A pixel size is stored as a negative
    // Height (12 pixels give -12), while a point size is rounded to a whole number, 8.25 to 8.
    if (font.pixelSize() > 0)
        result.Height = -font.pixelSize();
    else
        result.SetSize(static_cast<int>(std::lround(font.pointSizeF())));
    result.Style = (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) | (font.underline() ? fsUnderline : 0) |
        (font.strikeOut() ? fsStrikeOut : 0);
    return result;
}

QFont QFontFromFont(const TFont& font)
{
    QFont result(ToQString(font.Name));
    // Qt accepts only point sizes above zero. The size goes over in points even if the font was
    // first taken from a pixel size.
    result.setPointSize(std::max(1, font.Size()));
    result.setBold(font.Style & fsBold);
    result.setItalic(font.Style & fsItalic);
    result.setUnderline(font.Style & fsUnderline);
    result.setStrikeOut(font.Style & fsStrikeOut);
    return result;
}
