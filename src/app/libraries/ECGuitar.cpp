/*
 * Draws the neck of a fretted instrument and turns mouse presses into one picked value per string.
 * The geometry rests on a base cell width and a string spacing, which Recalculate derives from the
 * client size, the panel width and the two counts; the other methods read them through BaseWidth
 * and StringSpacing, which recompute after a size change. A press goes through HitTest to SetFret,
 * which stores the value, requests a repaint and then calls OnFretChanged. Painting builds an
 * off-screen image first, so the window and PaintImage show the same picture.
 */
#include "libraries/ECGuitar.h"

#include "platform/qt/QtCanvas.h"
#include "score/model/Routins.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ECGuitar {

std::string RomanNumeral(int N) { return CvRoutins::IntToRoman(N); }

} // namespace ECGuitar

namespace {

constexpr TColor DarkGrey = 66 | 64 << 8 | 64 << 16;
constexpr TColor DotColour = 238 | 238 << 8 | 227 << 16;

} // namespace

TECGuitar::TECGuitar(QWidget* AParent) : QWidget(AParent)
{
    // Qt does not erase the background under this attribute, so a paint has to cover the whole
    // client area; Paint starts by filling it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus); // a click does not take the focus
    Recalculate();
}

void TECGuitar::SetDirection(TECGuitarDirection Value)
{
    if (Value == FDirection) return;
    FDirection = Value;
    Recalculate();
    update();
}

void TECGuitar::SetFretCount(int Value)
{
    if (Value == FFretCount) return;
    FFretCount = Value;
    Recalculate();
    update();
}

void TECGuitar::SetStringCount(int Value)
{
    if (Value == FStringCount) return;
    // FFrets is not shortened when the count drops, so picks on the strings left out return if the
    // count grows again.
    FStringCount = Value;
    Recalculate();
    update();
}

void TECGuitar::SetFingerWidth(int Value)
{
    // No Recalculate here: this width shapes the markers and the centring of names, not the cells.
    FFingerWidth = Value;
    update();
}

void TECGuitar::SetPanelWidth(int Value)
{
    if (Value == FPanelWidth) return;
    FPanelWidth = Value;
    Recalculate();
    update();
}

void TECGuitar::SetColor(TColor Value)
{
    FColor = Value;
    update();
}

int TECGuitar::GetFret(int AString) const
{
    return AString >= 0 && AString < static_cast<int>(FFrets.size()) ? FFrets[static_cast<size_t>(AString)] : 0;
}

void TECGuitar::SetFret(int AString, int Value)
{
    if (AString < 0 || AString >= FStringCount) return;
    Value = std::clamp(Value, 0, FFretCount + 1);
    // The array is sized at the first pick; until then GetFret answers 0 for strings without an
    // entry.
    if (static_cast<int>(FFrets.size()) < FStringCount) FFrets.resize(static_cast<size_t>(FStringCount), 0);
    int32_t& stored = FFrets[static_cast<size_t>(AString)];
    const int old = stored;
    if (Value == old) {
        if (Value == 0) return;
        Value = 0; // picking the picked fret again clears the string
    }
    stored = Value;
    update();
    if (OnFretChanged) OnFretChanged(this, old, Value, AString);
}

// Cells narrow by one pixel each going away from the panel, so the base is the average cell width
// less half the fret count. With a width of 800, a panel of 20 and 12 frets, 780 / 13 = 60 less 6
// gives 54; the 13 cells are then 66, 65 .. 54 wide and add up to 780.
void TECGuitar::Recalculate()
{
    const int n = FFretCount;
    FBase = (width() - FPanelWidth) / (n + 1) - static_cast<int>(std::nearbyint(n / 2.0));
    FSpacing = height() / (FStringCount + 1);
    FComputedFor = size();
}

int TECGuitar::BaseWidth() const
{
    // This test sees only a changed size, which is why the setters of the counts and the panel
    // width call Recalculate themselves.
    if (FComputedFor != size()) const_cast<TECGuitar*>(this)->Recalculate();
    return FBase;
}

int TECGuitar::StringSpacing() const
{
    if (FComputedFor != size()) const_cast<TECGuitar*>(this)->Recalculate();
    return FSpacing;
}

int TECGuitar::CellLeft(int J) const
{
    // Widths are summed outwards from the panel, so CellLeft and CellRight each do the sum for one
    // panel side and ask the other for the opposite side. Their PanelRight tests must stay
    // opposite, or the two would call each other without end.
    if (PanelRight()) return CellRight(J) - CellWidth(J);
    int x = FPanelWidth;
    for (int k = 1; k < J; ++k) x += CellWidth(k);
    return x;
}

int TECGuitar::CellRight(int J) const
{
    if (!PanelRight()) return CellLeft(J) + CellWidth(J);
    int x = width() - FPanelWidth;
    for (int k = 1; k < J; ++k) x -= CellWidth(k);
    return x;
}

// With height 140, 6 strings and a spacing of 20, string 0 lies at 140 - 6 * 20 = 20 when
// StringsTop holds and at 6 * 20 = 120 when it does not, so the order of the strings is turned
// over.
int TECGuitar::StringY(int AString) const
{
    const int h = height(), c = StringSpacing();
    return StringsTop() ? h - (FStringCount - AString) * c : (FStringCount - AString) * c;
}

TPoint TECGuitar::GetFretPoint(int AString, int AFret) const
{
    const int w = width(), h = height(), c = StringSpacing(), n = FFretCount, p = FPanelWidth, b = BaseWidth();
    TPoint point;
    point.Y = StringsTop() ? (AString + 1) * c : h - (AString + 1) * c;
    if (AFret <= 0) {
        point.X = PanelRight() ? w - p / 2 : p / 2;
        return point;
    }
    int sum = 0;
    for (int k = 0; k <= AFret - 2; ++k) sum += b + n - k - 1;
    const int half = (b + n - AFret - 1) / 2;
    point.X = PanelRight() ? w - p - sum - half : p + sum + half;
    return point;
}

bool TECGuitar::HitTest(int X, int Y, int& AString, int& ACell) const
{
    const int c = StringSpacing();
    // A height smaller than the string count plus one gives a spacing of 0, which would be a
    // division by zero below.
    if (c == 0) return false;
    // Each string owns a band one spacing high around its line. With height 140, 6 strings and
    // spacing 20, Y = 30 gives 100 / 20 = 5 and string 0, while Y = 31 gives 99 / 20 = 4 and
    // string 1.
    const int s = StringsTop() ? FStringCount - (height() - Y - c / 2) / c - 1 : FStringCount - (Y - c / 2) / c - 1;
    if (s < 0 || s >= FStringCount) return false;
    AString = s;
    ACell = 0;
    const bool onPanel = PanelRight() ? X >= width() - FPanelWidth : X < FPanelWidth;
    if (!onPanel)
        for (int j = 1; j <= FFretCount + 1; ++j)
            if (X >= CellLeft(j) && X < CellRight(j)) {
                ACell = j;
                break;
            }
    return true;
}

std::string TECGuitar::NoteName(int AFetch, int AString)
{
    return OnGetNoteName ? OnGetNoteName(this, AFetch, AString) : std::string();
}

void TECGuitar::Paint(TCanvas& Canvas)
{
    const int w = width(), h = height(), p = FPanelWidth, n = FFretCount, c = StringSpacing(), b = BaseWidth();
    const bool right = PanelRight();
    Canvas.SetPenStyle(psSolid);
    Canvas.SetPenWidth(1);
    Canvas.SetBrushStyle(bsSolid);
    Canvas.SetBrushColor(FColor);
    Canvas.FillRect({0, 0, w, h});
    Canvas.SetBrushColor(clBlack);
    Canvas.FillRect(right ? TRect{w - p, 0, w, h} : TRect{0, 0, p, h});

    // Halfway between the outermost strings; with an even number of strings this falls between two
    // lines, so the dots do not sit on a string.
    const int middle = StringsTop() ? h - (FStringCount + 1) * c / 2 : (FStringCount + 1) * c / 2 + 1;
    const int radius = 2 * c / 5;
    // The wire position starts at the far edge of cell 1 and moves on by the width of the next
    // cell at the end of each pass.
    int a = right ? w - p - (b + n) : p + b + n;
    for (int i = 0; i < n; ++i) {
        const TColor wires[] = {clGray, clWhite, clSilver, DarkGrey};
        for (int k = 0; k < 4; ++k) {
            Canvas.SetPenColor(wires[k]);
            Canvas.MoveTo(a - 1 + k, 0);
            Canvas.LineTo(a - 1 + k, h);
        }
        // The fret's number in a narrow face at the top of its cell.
        const int cellWidth = b + n - i;
        const int x0 = right ? a : a - cellWidth;
        TFont narrow = Font;
        narrow.Color = clBlack;
        Canvas.SetFont(narrow);
        Canvas.SetBrushStyle(bsClear);
        const std::string number = ECGuitar::RomanNumeral(i + 1);
        auto* qt = dynamic_cast<TQtCanvas*>(&Canvas);
        int textWidth = 0;
        if (qt) {
            QFont font = qt->Painter().font();
            const int average = std::max(1, QFontMetrics(font).averageCharWidth());
            // The stretch is a percentage that brings the average character to about 3 pixels: an
            // average of 6 gives 300 / 6 = 50. The clamp keeps it in the range QFont accepts.
            font.setStretch(std::clamp(300 / average, 1, 4000));
            qt->Painter().setFont(font);
            textWidth = QFontMetrics(font).horizontalAdvance(QString::fromStdString(number));
            const int x = textWidth < cellWidth - 5 ? x0 + 5 : textWidth < cellWidth - 2 ? x0 + 2 : x0;
            qt->Painter().setPen(QColor(0, 0, 0));
            qt->Painter().drawText(x, QFontMetrics(font).ascent(), QString::fromStdString(number));
        }
        // Position dots in the cell beyond the wire.
        const int next = b + n - i - 1;
        const int dotX = right ? a - next / 2 : a + next / 2;
        auto dot = [&](int Y) {
            Canvas.SetPenColor(DotColour);
            Canvas.SetBrushStyle(bsSolid);
            Canvas.SetBrushColor(DotColour);
            Canvas.Ellipse(dotX - radius, Y - radius, dotX + radius, Y + radius);
        };
        // The dot lies in the cell after wire i + 1, which is fret i + 2: i = 3 marks fret 5, and
        // i = 10 and 22 put the double dots on frets 12 and 24.
        if (i == 10 || i == 22) {
            dot(middle - c);
            dot(middle + c);
        } else if (i == 3 || i == 5 || i == 7 || i == 13 || i == 15 || i == 17 || i == 19)
            dot(middle);
        a += right ? -next : next;
    }

    const int boardLeft = right ? 0 : p, boardRight = right ? w - p : w;
    const int panelLeft = right ? w - p : 0;
    for (int s = 0; s < FStringCount; ++s) {
        const int y = StringY(s);
        Canvas.SetPenColor(DarkGrey);
        Canvas.MoveTo(boardLeft, y + 1);
        Canvas.LineTo(boardRight, y + 1);
        Canvas.SetPenColor(clWhite);
        Canvas.MoveTo(boardLeft, y);
        Canvas.LineTo(boardRight, y);
        Canvas.SetBrushStyle(bsClear);
        const std::string open = NoteName(-1, s);
        if (!open.empty()) {
            TFont font = Font;
            font.Color = clWhite;
            Canvas.SetFont(font);
            Canvas.TextOut(panelLeft + (FFingerWidth - Canvas.TextWidth(open)) / 2, y - Canvas.TextHeight(open) / 2,
                           open);
        }
        const int v = GetFret(s);
        if (v <= 0) continue;
        int left = panelLeft;
        // Value v belongs to cell v - 1, and the marker is centred there to within a pixel or so.
        // With base 54, 12 frets, a panel of 20 on the left and a finger width of 16, v = 2 gives
        // 86 - 80 / 2 = 46 in the cell from 20 to 86. Value 1 stays on the panel and covers the
        // open string's name.
        if (v > 1) {
            left = right ? CellLeft(v - 1) + (b + n - v - FFingerWidth) / 2
                         : CellRight(v - 1) - (b + n + FFingerWidth - v) / 2;
        }
        Canvas.SetPenColor(DarkGrey);
        Canvas.SetBrushStyle(bsSolid);
        Canvas.SetBrushColor(clYellow);
        Canvas.RoundRect(left, y - c / 2, left + FFingerWidth, y + c / 2 + 1, 8, 8);
        // The event counts from -1 for the open string, so value 1 asks for -1 and value 2 for 0,
        // the first fret.
        const std::string name = NoteName(v - 2, s);
        if (!name.empty()) {
            TFont font = Font;
            font.Color = clBlack;
            Canvas.SetFont(font);
            Canvas.SetBrushStyle(bsClear);
            Canvas.TextOut(left + (FFingerWidth - Canvas.TextWidth(name)) / 2, y - Canvas.TextHeight(name) / 2, name);
        }
    }
}

QImage TECGuitar::PaintImage()
{
    // At least one pixel each way, because a QImage of zero size is null and cannot be painted on.
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    {
        TQtCanvas canvas(&image);
        Paint(canvas);
    }
    return image;
}

void TECGuitar::paintEvent(QPaintEvent*)
{
    const QImage image = PaintImage();
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void TECGuitar::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    Recalculate();
}

void TECGuitar::mousePressEvent(QMouseEvent* Event)
{
    QWidget::mousePressEvent(Event);
    const QPoint p = Event->position().toPoint();
    int string = 0, cell = 0;
    // Cell 0 becomes value 1, the open string, and cell 1 becomes value 2, the first fret. With 12
    // frets the last cell, 13, gives 14, which SetFret limits to 13.
    if (HitTest(p.x(), p.y(), string, cell)) SetFret(string, cell + 1);
}
