/*
 * Keeps a dial face with its 24 marks in an image and paints the tip and the rotated caption over
 * it on each paint. The image is rebuilt when the angle or the size changes. DialPoint turns
 * degrees into screen points and AngleAt goes the other way, both counter-clockwise although
 * screen y grows downwards. A mouse press or drag ends in PickAt, which sets the angle before it
 * fires OnChange.
 */
#include "palettes/Orientation.h"

#include "platform/qt/QtCanvas.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

constexpr double DegreesToRadians = std::numbers::pi / 180.0;

} // namespace

TFont CreateRotatedFont(const TFont& Font, int Degrees)
{
    TFont rotated;
    rotated.Name = Font.Name;
    rotated.PixelsPerInch = Font.PixelsPerInch;
    // Negative heights mean character height without internal leading in the Windows convention;
    // size 8 at 96 pixels per inch gives 10.67, stored as -11.
    rotated.Height = -static_cast<int>(std::lround(Font.Size() * Font.PixelsPerInch / 72.0));
    rotated.Style = Font.Style & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
    rotated.Color = Font.Color;
    rotated.Escapement = Degrees * 10;
    rotated.Quality = fqDefault;
    return rotated;
}

TOrientation::TOrientation(QWidget* AParent) : QWidget(AParent)
{
    // The paint covers the whole client area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    RenderBuffer();
}

void TOrientation::SetAngle(int Value)
{
    if (Value == FAngle) return;
    FAngle = Value;
    RenderBuffer();
    update();
}

void TOrientation::SetCaption(const QString& Value)
{
    FCaption = Value;
    update();
}

TPoint TOrientation::Centre() const { return {width() / 2, height() / 2}; }

TPoint TOrientation::DialPoint(double A, double B, int Degrees) const
{
    const double t = Degrees * DegreesToRadians;
    const TPoint c = Centre();
    // A runs along the ray, B a quarter turn clockwise from it: at 0 degrees a positive B lies
    // below the centre.
    return {c.X + static_cast<int>(std::lround(A * std::cos(t) + B * std::sin(t))),
            c.Y + static_cast<int>(std::lround(-A * std::sin(t) + B * std::cos(t)))};
}

int TOrientation::AngleAt(int X, int Y) const
{
    const TPoint c = Centre();
    const int dx = X - c.X;
    const int dy = c.Y - Y;
    // Settled first because the division needs dx other than 0; the centre itself counts as 90.
    if (dx == 0) return dy < 0 ? 270 : 90;
    int angle = static_cast<int>(std::lround(std::atan(static_cast<double>(dy) / dx) / DegreesToRadians));
    // The arctangent covers only -90 to 90, so the left half is turned by 180: dx = -10, dy = -10
    // gives 45, then 225.
    if (dx < 0) angle += 180;
    if (angle < 0) angle += 360;
    return angle;
}

void TOrientation::RenderBuffer()
{
    FBuffer = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    TQtCanvas canvas(&FBuffer);
    canvas.SetPen(TPen{clBlack, 1, psSolid, pmCopy});
    canvas.SetBrush(TBrush{clWhite, bsSolid});
    canvas.Rectangle(0, 0, width(), height());
    const int radius = Radius() - 10;
    for (int degrees = 0; degrees < 360; degrees += 15) {
        const TPoint p = DialPoint(radius, 0, degrees);
        // A mark turns red only on an exact match, so angle 50 leaves them all black.
        canvas.SetBrushColor(degrees == FAngle ? clRed : clBlack);
        if (degrees % 45 == 0)
            canvas.Polygon({{p.X - 3, p.Y}, {p.X, p.Y - 3}, {p.X + 3, p.Y}, {p.X, p.Y + 3}});
        else
            canvas.Rectangle(p.X - 1, p.Y - 1, p.X + 2, p.Y + 2); // corners inclusive: the fill shows
    }
}

const QImage& TOrientation::BackBuffer()
{
    // Qt holds back the resize event of a hidden widget until it is shown, so the size is checked
    // here too.
    if (FBuffer.size() != size()) RenderBuffer();
    return FBuffer;
}

void TOrientation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, BackBuffer());
    TQtCanvas canvas(&painter);
    const TPoint tip = DialPoint(Radius() - 12, 0, FAngle);
    canvas.SetPixel(tip.X, tip.Y, clRed);
    TFont font;
    font.Name = SubstituteFontFace(FFontName.toStdString());
    font.SetSize(8);
    font.Color = clBlack;
    canvas.SetFont(CreateRotatedFont(font, FAngle));
    const int h = canvas.TextHeight("A");
    // Half a text height across the ray puts the caption's middle line on the ray, whatever the
    // angle.
    const TPoint origin = DialPoint(2, -h / 2.0, FAngle);
    canvas.SetBrushStyle(bsClear);
    canvas.TextOut(origin.X, origin.Y, FCaption.toStdString());
}

void TOrientation::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    RenderBuffer();
}

void TOrientation::PickAt(int X, int Y)
{
    // SetAngle returns early on an unchanged angle, but OnChange still fires for each pick.
    SetAngle(AngleAt(X, Y));
    if (OnChange) OnChange(this);
}

void TOrientation::mousePressEvent(QMouseEvent* Event)
{
    const QPoint p = Event->position().toPoint();
    PickAt(p.x(), p.y());
}

void TOrientation::mouseMoveEvent(QMouseEvent* Event)
{
    if (!(Event->buttons() & Qt::LeftButton)) return;
    const QPoint p = Event->position().toPoint();
    PickAt(p.x(), p.y());
}
