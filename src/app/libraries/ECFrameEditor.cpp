/*
 * Shows and edits a guitar chord diagram: a mark for each string, a barre flag for each fret row,
 * and the first fret shown. Geometry is computed once in upright (u, v) coordinates, strings along
 * v, and Turned swaps the axes for the foLeft orientation, both for drawing and for reading the
 * mouse. Press changes marks and flags at once but only notes a pushed spin button in FPressed;
 * Release then performs the step. Changes are announced through Changed, which repaints and calls
 * OnChanged, whereas AssignFingers only repaints and leaves the announcement to its caller.
 */
#include "libraries/ECFrameEditor.h"

#include "platform/qt/QtCanvas.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Stands in both the finger and the row of a muted string's mark; row 0 means an open string.
constexpr uint8_t Muted = 255;

// A small button face as the window system draws one: raised, or sunken while pushed.
void DrawButtonFrame(TCanvas& Canvas, const TRect& R, bool Pushed)
{
    // Leaves the brush clear, so that text drawn next on the face gets no filled background. The
    // pen colour is left changed too.
    Canvas.SetPenStyle(psSolid);
    Canvas.SetBrushStyle(bsSolid);
    Canvas.SetBrushColor(clSilver);
    Canvas.SetPenColor(clGray);
    Canvas.Rectangle(R);
    Canvas.SetPenColor(Pushed ? clGray : clWhite);
    Canvas.MoveTo(R.Left + 1, R.Bottom - 2);
    Canvas.LineTo(R.Left + 1, R.Top + 1);
    Canvas.LineTo(R.Right - 1, R.Top + 1);
    Canvas.SetBrushStyle(bsClear);
}

// A scroll arrow pointing by (DX, DY): one of the four directions.
void DrawArrowButton(TCanvas& Canvas, const TRect& R, int DX, int DY, bool Pushed)
{
    DrawButtonFrame(Canvas, R, Pushed);
    // A pushed arrow shifts one pixel right and down.
    const int cx = (R.Left + R.Right) / 2 + (Pushed ? 1 : 0), cy = (R.Top + R.Bottom) / 2 + (Pushed ? 1 : 0);
    Canvas.SetPenColor(clBlack);
    Canvas.SetBrushStyle(bsSolid);
    Canvas.SetBrushColor(clBlack);
    const int a = 3;
    // The triangle is 6 wide and 2 from base to tip, as 3 / 2 rounds to 1. Pointing up (DY = -1)
    // puts the base at cy + 1 and the tip at cy - 1.
    if (DX == 0)
        Canvas.Polygon({{cx - a, cy - DY * a / 2}, {cx + a, cy - DY * a / 2}, {cx, cy + DY * a / 2}});
    else
        Canvas.Polygon({{cx - DX * a / 2, cy - a}, {cx - DX * a / 2, cy + a}, {cx + DX * a / 2, cy}});
    Canvas.SetBrushStyle(bsClear);
}

void DrawCheckBox(TCanvas& Canvas, const TRect& R, bool Checked, bool Pushed)
{
    Canvas.SetPenStyle(psSolid);
    Canvas.SetPenColor(clGray);
    Canvas.SetBrushStyle(bsSolid);
    Canvas.SetBrushColor(Pushed ? clSilver : clWhite);
    Canvas.Rectangle(R);
    if (Checked) {
        Canvas.SetPenColor(clBlack);
        Canvas.SetPenWidth(2);
        Canvas.MoveTo(R.Left + 3, (R.Top + R.Bottom) / 2);
        Canvas.LineTo((R.Left + R.Right) / 2 - 1, R.Bottom - 4);
        Canvas.LineTo(R.Right - 3, R.Top + 3);
        // The canvas is shared with the rest of Paint, whose lines are one pixel wide.
        Canvas.SetPenWidth(1);
    }
    Canvas.SetBrushStyle(bsClear);
}

std::string FingerText(uint8_t Finger) { return Finger == 5 ? "T" : std::to_string(Finger); }

} // namespace

TECFrameEditor::TECFrameEditor(QWidget* AParent) : QWidget(AParent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    FMarks.resize(6, Guitars::TStringMark{});
    FFlags.resize(5, 0);
}

// Repaints before calling the handler; without a handler the change is still shown.
void TECFrameEditor::Changed()
{
    update();
    if (OnChanged) OnChanged(this);
}

// Strings that remain keep their marks; added ones get a default mark.
void TECFrameEditor::SetStringCount(uint8_t Value)
{
    if (Value == StringCount()) return;
    FMarks.resize(Value, Guitars::TStringMark{});
    Changed();
}

void TECFrameEditor::SetFretCount(uint8_t Value)
{
    if (Value == FFretCount) return;
    FFretCount = Value;
    Changed();
}

// The flags grow or shrink with the rows, but the marks are not touched, so a mark can lie below
// the last row. Paint checks for that before it reads a flag.
void TECFrameEditor::SetUsedFretCount(uint8_t Value)
{
    if (Value == UsedFretCount()) return;
    FFlags.resize(Value, 0);
    Changed();
}

void TECFrameEditor::SetStartFret(uint8_t Value)
{
    if (Value == FStartFret) return;
    FStartFret = Value;
    Changed();
}

void TECFrameEditor::SetOrientation(TECFrameOrientation Value)
{
    if (Value == FOrientation) return;
    FOrientation = Value;
    Changed();
}

void TECFrameEditor::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

// For a string out of range Mark is left unchanged and the result is false.
bool TECFrameEditor::GetStringMark(int AString, Guitars::TStringMark& Mark) const
{
    if (AString < 0 || AString >= StringCount()) return false;
    Mark = FMarks[static_cast<size_t>(AString)];
    return true;
}

void TECFrameEditor::SetStringMark(int AString, const Guitars::TStringMark& Mark)
{
    if (AString < 0 || AString >= StringCount()) return;
    FMarks[static_cast<size_t>(AString)] = Mark;
    Changed();
}

void TECFrameEditor::SetFinger(int AString, uint8_t Finger)
{
    if (AString < 0 || AString >= StringCount() || FMarks[static_cast<size_t>(AString)][1] == Finger) return;
    FMarks[static_cast<size_t>(AString)][1] = Finger;
    Changed();
}

uint8_t TECFrameEditor::GetFretFlag(int Row) const
{
    return Row >= 0 && Row < UsedFretCount() ? FFlags[static_cast<size_t>(Row)] : 0;
}

void TECFrameEditor::SetFretFlag(int Row, uint8_t Flag)
{
    if (Row < 0 || Row >= UsedFretCount()) return;
    FFlags[static_cast<size_t>(Row)] = Flag;
    Changed();
}

// Swapping the axes is its own inverse, so the same function turns upright coordinates to the
// screen and mouse positions back. Left stays below Right and Top below Bottom.
TRect TECFrameEditor::Turned(const TRect& R) const
{
    return FOrientation == foLeft ? TRect{R.Top, R.Left, R.Bottom, R.Right} : R;
}

TPoint TECFrameEditor::Turned(TPoint P) const { return FOrientation == foLeft ? TPoint{P.Y, P.X} : P; }

// Six strings have five gaps, so with a cell of 20 and five rows the grid is 100 by 100, centred
// in the client area. The maximum keeps the width from going negative when there are no strings.
TRect TECFrameEditor::Grid() const
{
    const int c = CellSize;
    const int u = c * std::max(0, StringCount() - 1), v = c * UsedFretCount();
    const int left = (ClientU() - u) / 2, top = (ClientV() - v) / 2;
    return {left, top, left + u, top + v};
}

TRect TECFrameEditor::GridRect() const { return Turned(Grid()); }

TRect TECFrameEditor::SpinRect(bool Increment) const
{
    const TRect g = Grid();
    const int x = g.Left - CellSize - 2, y = (g.Top + g.Bottom) / 2;
    return Turned(Increment ? TRect{x - 8, y + 16, x + 8, y + 32} : TRect{x - 8, y - 32, x + 8, y - 16});
}

// The column begins half a cell beyond the last string, the same border Press uses. With a cell of
// 20, Right 100 and Top 0, row 1 gets 112, 22, 128, 38 before turning.
TRect TECFrameEditor::BarreRect(int Row) const
{
    const TRect g = Grid();
    const int c = CellSize;
    return Turned(TRect{g.Right + c / 2 + 2, g.Top + Row * c + 2, g.Right + c / 2 + c - 2, g.Top + Row * c + c - 2});
}

TRect TECFrameEditor::GetFingerRect(int AString) const
{
    const TRect g = Grid();
    const int c = CellSize, x = g.Left + AString * c;
    return Turned(TRect{x - c / 2, g.Bottom + 2, x + c / 2, g.Bottom + 18});
}

// Frets count from 1 here, and the point is the middle of the row: with a cell of 20, fret 2 lies
// 30 below the top.
TPoint TECFrameEditor::GetFretPoint(int AString, int AFret) const
{
    if (!Drawn()) return {};
    const TRect g = Grid();
    return Turned(TPoint{g.Left + AString * CellSize, g.Top + AFret * CellSize - CellSize / 2});
}

// Numbers the rows in use from the lowest fret up and gives each fretted string the number of its
// row, so strings on one row share a finger. Rows 1, 3, 3, 2 give fingers 1, 3, 3, 2. With five or
// more different rows the fingers become 0. Open and muted strings are left alone, while fingers
// set by SetFinger on fretted strings are overwritten.
void TECFrameEditor::AssignFingers()
{
    std::vector<int> fretted;
    for (int s = 0; s < StringCount(); ++s) {
        const uint8_t row = FMarks[static_cast<size_t>(s)][2];
        if (row != 0 && row != Muted) fretted.push_back(s);
    }
    std::stable_sort(fretted.begin(), fretted.end(), [&](int A, int B) {
        return FMarks[static_cast<size_t>(A)][2] < FMarks[static_cast<size_t>(B)][2];
    });
    std::vector<uint8_t> rows;
    // The strings are sorted by row, so comparing with the last entry is enough to leave out
    // duplicates.
    for (int s : fretted)
        if (rows.empty() || rows.back() != FMarks[static_cast<size_t>(s)][2])
            rows.push_back(FMarks[static_cast<size_t>(s)][2]);
    for (int s : fretted) {
        uint8_t finger = 0;
        if (rows.size() < 5)
            finger = static_cast<uint8_t>(std::find(rows.begin(), rows.end(), FMarks[static_cast<size_t>(s)][2]) -
                                          rows.begin() + 1);
        FMarks[static_cast<size_t>(s)][1] = finger;
    }
    update();
}

void TECFrameEditor::Press(int X, int Y)
{
    // Without strings the index d below would be -1.
    if (!Drawn() || StringCount() == 0) return;
    const TPoint p = Turned(TPoint{X, Y});
    const int u = p.X, v = p.Y, c = CellSize;
    const TRect g = Grid();
    // Rounds to the nearest string: with a cell of 20 and Left 50, u = 59 gives 0 and u = 60 gives
    // 1. The minimum catches u exactly half a cell right of the last string. Presses further left
    // return before d is used.
    const int d = std::min((u + c / 2 - g.Left) / c, StringCount() - 1);
    if (u < g.Left - c / 2) {
        for (bool increment : {false, true}) {
            // SpinRect is already turned, so it is compared with the raw X and Y, not with u and
            // v.
            const TRect r = SpinRect(increment);
            if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) {
                FPressed = increment ? ppIncrement : ppDecrement;
                update();
            }
        }
        return;
    }
    if (u > g.Right + c / 2) {
        // The first test is needed because division rounds toward zero: a press 5 pixels above the
        // grid would otherwise count as row 0.
        if (v >= g.Top && (v - g.Top) / c < UsedFretCount()) {
            const int row = (v - g.Top) / c;
            FFlags[static_cast<size_t>(row)] = FFlags[static_cast<size_t>(row)] ? 0 : 1;
            // Barre boxes are noted as row + 1, which Paint compares with s + 1.
            FPressed = row + 1;
            Changed();
        }
        return;
    }
    Guitars::TStringMark& mark = FMarks[static_cast<size_t>(d)];
    if (v > g.Bottom) {
        // The mark is not changed here; the handler is only told which string was pressed.
        FPressed = ppFinger + d;
        update();
        if (OnGetFinger) OnGetFinger(this, static_cast<uint8_t>(d));
        return;
    }
    if (v >= g.Top) {
        // The bottom edge itself still belongs to the grid, so the row is held to the last one.
        // Pressing the row already marked mutes the string; another row moves the mark there.
        const int row = std::min((v - g.Top) / c + 1, static_cast<int>(UsedFretCount()));
        if (row == mark[2]) {
            mark[1] = Muted;
            mark[2] = Muted;
        } else
            mark[2] = static_cast<uint8_t>(row);
        AssignFingers();
        Changed();
        return;
    }
    // Above the grid a fretted or muted string becomes open, and an open one becomes muted. Only
    // the first case can free a row and so renumber the others: with rows 1 and 3 fingered 1 and
    // 2, opening the first leaves the second with finger 1.
    if (mark[2] != 0) {
        mark[1] = 0;
        mark[2] = 0;
        AssignFingers();
    } else {
        mark[1] = Muted;
        mark[2] = Muted;
    }
    Changed();
}

// Clears FPressed before anything is announced, so the button is no longer shown pushed. The start
// fret counts from 0 and stays below FFretCount: with 24 frets it stops at 23, displayed as 24. At
// either limit there is only a repaint.
void TECFrameEditor::Release()
{
    const int pressed = FPressed;
    FPressed = ppNone;
    if (pressed == ppDecrement && FStartFret > 0) {
        --FStartFret;
        Changed();
    } else if (pressed == ppIncrement && FStartFret < FFretCount - 1) {
        ++FStartFret;
        Changed();
    } else if (pressed != ppNone)
        update();
}

void TECFrameEditor::Paint(TCanvas& Canvas)
{
    Canvas.SetBrushStyle(bsSolid);
    Canvas.SetBrushColor(FColor);
    Canvas.FillRect({0, 0, width(), height()});
    if (!Drawn()) return;
    const bool left = FOrientation == foLeft;
    // Divides first, so the radius is always even: a cell of 20 gives 8, a cell of 18 gives 6.
    const int c = CellSize, r = (c / 5) * 2;
    const TRect g = Grid(), device = GridRect();
    TFont font = Font;
    font.Color = clBlack;
    Canvas.SetFont(font);
    Canvas.SetPen(TPen{});
    Canvas.SetPenColor(clBlack);
    Canvas.SetBrushStyle(bsClear);
    auto line = [&](int U1, int V1, int U2, int V2) {
        const TPoint a = Turned(TPoint{U1, V1}), b = Turned(TPoint{U2, V2});
        Canvas.MoveTo(a.X, a.Y);
        Canvas.LineTo(b.X, b.Y);
    };
    // Open and muted signs sit further out when the extra line for the start of the neck is drawn,
    // which happens only at start fret 0.
    const int m = FStartFret > 0 ? 12 : 16;
    if (FStartFret == 0) line(g.Left, g.Top - 4, g.Right, g.Top - 4);
    Canvas.Rectangle(Turned(g));

    // The first fret shown, between its spin buttons.
    const std::string start = std::to_string(FStartFret + 1);
    const TPoint centre = Turned(TPoint{g.Left - c - 2, (g.Top + g.Bottom) / 2});
    Canvas.TextOut(centre.X - Canvas.TextWidth(start) / 2, centre.Y - Canvas.TextHeight(start) / 2, start);
    DrawArrowButton(Canvas, SpinRect(false), left ? -1 : 0, left ? 0 : -1, FPressed == ppDecrement);
    DrawArrowButton(Canvas, SpinRect(true), left ? 1 : 0, left ? 0 : 1, FPressed == ppIncrement);
    Canvas.SetPenColor(clBlack);

    for (int k = 1; k <= StringCount() - 2; ++k) line(g.Left + k * c, g.Top, g.Left + k * c, g.Bottom);
    for (int s = 0; s < UsedFretCount(); ++s) {
        line(g.Left, g.Top + s * c, g.Right, g.Top + s * c);
        DrawCheckBox(Canvas, BarreRect(s), FFlags[static_cast<size_t>(s)] != 0, FPressed == s + 1);
        // The check box leaves its own pen colour behind.
        Canvas.SetPenColor(clBlack);
    }

    for (int s = 0; s < StringCount(); ++s) {
        const Guitars::TStringMark& mark = FMarks[static_cast<size_t>(s)];
        const int u = g.Left + s * c;
        const uint8_t finger = mark[1], row = mark[2];
        const TPoint at = Turned(TPoint{u, 0});
        if (finger != 0 && finger != Muted) {
            if (OnGetNoteName) {
                // Rows count from the start fret, so both are added to the string's own value,
                // modulo 12: 7 + 3 + 4 = 14 gives 2.
                const std::string name = OnGetNoteName(this, static_cast<uint8_t>((mark[0] + row + FStartFret) % 12));
                font.Style = 0;
                Canvas.SetFont(font);
                if (left)
                    Canvas.TextOut(device.Right + 20, at.Y - Canvas.TextHeight(name) / 2, name);
                else
                    Canvas.TextOut(u - Canvas.TextWidth(name) / 2, g.Bottom + 20, name);
            }
            DrawButtonFrame(Canvas, Turned(TRect{u - 8, g.Bottom + 2, u + 8, g.Bottom + 18}), FPressed == ppFinger + s);
            font.Style = fsBold;
            Canvas.SetFont(font);
            const std::string text = FingerText(finger);
            if (left)
                Canvas.TextOut(device.Right + 5, at.Y - Canvas.TextHeight(text) / 2 - 1, text);
            else
                Canvas.TextOut(u - Canvas.TextWidth(text) / 2 - 1, g.Bottom + 3, text);
        }
        Canvas.SetPenColor(clBlack);
        if (row == Muted) {
            line(u - r, g.Top - r - m, u + r, g.Top + r - m);
            line(u + r, g.Top - r - m, u - r, g.Top + r - m);
        } else if (row == 0) {
            Canvas.SetBrushStyle(bsClear);
            const TRect o = Turned(TRect{u - r, g.Top - r - m, u + r, g.Top + r - m});
            Canvas.RoundRect(o.Left, o.Top, o.Right, o.Bottom, 10, 10);
        } else {
            Canvas.SetBrushStyle(bsSolid);
            Canvas.SetBrushColor(clBlack);
            const int v = g.Top + (row - 1) * c + c / 2;
            int end = u;
            // A flagged row gets a bar up to the last string. Otherwise the bar reaches the
            // farthest later string with the same row and finger, across any strings between; with
            // none, end stays at u and a single dot results. Later strings paint over it, so their
            // own numbers stay visible.
            if (row <= UsedFretCount() && FFlags[static_cast<size_t>(row - 1)])
                end = g.Right;
            else
                for (int t = s + 1; t < StringCount(); ++t)
                    if (FMarks[static_cast<size_t>(t)][2] == row && FMarks[static_cast<size_t>(t)][1] == finger)
                        end = g.Left + t * c;
            const TRect bar = Turned(TRect{u - r, v - r, end + r, v + r});
            Canvas.RoundRect(bar.Left, bar.Top, bar.Right, bar.Bottom, 10, 10);
            if (finger != 0) {
                font.Style = fsBold;
                font.Color = clWhite;
                Canvas.SetFont(font);
                Canvas.SetBrushStyle(bsClear);
                const std::string text = FingerText(finger);
                const TPoint dot = Turned(TPoint{u, v});
                if (left)
                    Canvas.TextOut(dot.X - r + 4, dot.Y - Canvas.TextHeight(text) / 2 - 1, text);
                else
                    Canvas.TextOut(dot.X - Canvas.TextWidth(text) / 2 - 1, dot.Y - r + 2, text);
                // The same font object draws the next string's labels, which set the style but not
                // the colour.
                font.Color = clBlack;
            }
            Canvas.SetBrushStyle(bsClear);
        }
    }
}

QImage TECFrameEditor::PaintImage()
{
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    {
        // The inner block ends the canvas before the image is returned.
        TQtCanvas canvas(&image);
        Paint(canvas);
    }
    return image;
}

void TECFrameEditor::paintEvent(QPaintEvent*)
{
    const QImage image = PaintImage();
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void TECFrameEditor::mousePressEvent(QMouseEvent* Event)
{
    QWidget::mousePressEvent(Event);
    setFocus();
    const QPoint p = Event->position().toPoint();
    Press(p.x(), p.y());
}

// Qt sends the release to the widget that got the press, even with the pointer outside, so a
// pushed button does not stay down. The position is not checked: a spin step happens wherever the
// button is let go.
void TECFrameEditor::mouseReleaseEvent(QMouseEvent* Event)
{
    QWidget::mouseReleaseEvent(Event);
    Release();
}
