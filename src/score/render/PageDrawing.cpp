/*
 * Supplies the shared geometry and painting steps for one page: layout boxes in eighths become
 * device rectangles, selection tests compare item and role, and the rest draws glyphs, signs,
 * handles and text. The geometry helpers touch no canvas; RotatePoint feeds WriteTurnedLines,
 * while ArcPath, ApplyDrag and ArrowHead hand their results to the caller. The drawing routines
 * share the canvas's pen, brush and font: DrawGlyphText and the brace of DrawAccolade put the font
 * back, whereas the selection marks leave their red pen set. Those marks check for an exporting
 * window first and then draw nothing.
 */
#include "score/render/PageDrawing.h"

#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "platform/SymbolFont.h"
#include "platform/Text.h"
#include "score/model/CalcItem.h"
#include "score/model/Item.h"
#include "score/model/items/Mark.h"
#include "score/model/Score.h"
#include "score/render/Nearest.h"
#include "score/render/PageDrawContext.h"
#include "score/render/Window.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A rectangle of the selection marks' red one-pixel pen.
void RedPen(TCanvas& Canvas, TPenStyle Style = psSolid) { Canvas.SetPen(TPen{clRed, 1, Style, pmCopy}); }

// A context without a window counts as not exporting, so it still gets its selection marks.
bool Exporting(const PageDrawContext& C) { return C.Window && C.Window->FStyle == wsExport; }

// An index outside the list falls back to the first symbol font, and an empty list gives an empty
// name. That name is static because a reference is returned and has to outlive the call.
const std::string& SymbolFace(const TCvScore& Score, int Index)
{
    const auto& fonts = Score.SymbolFonts;
    static const std::string none;
    if (fonts.empty()) return none;
    return fonts[Index >= 0 && Index < static_cast<int>(fonts.size()) ? Index : 0];
}

// H is half the side, so (X, Y) is the centre. The canvas's current pen and brush apply, which is
// why callers clear the brush first to keep the inside see-through.
void Square(TCanvas& Canvas, int X, int Y, int H) { Canvas.Rectangle(X - H, Y - H, X + H, Y + H); }

} // namespace

int PageDraw::ToDevice(int Eighths, int Scale)
{
    // The product is formed in 64 bits, so a large coordinate can't overflow before the divisions.
    // 1000 eighths at 150 percent give 150000, then 1500, then 187; -1000 gives -187.
    return static_cast<int>(static_cast<int64_t>(Eighths) * Scale / 100 / 8);
}

TCanvasPath PageDraw::ArcPath(const TRect& R, int Start, int Sweep, bool Pie)
{
    constexpr double Pi = 3.14159265358979323846;
    const double cx = (R.Left + R.Right) / 2.0, cy = (R.Top + R.Bottom) / 2.0;
    const double rx = R.Width() / 2.0, ry = R.Height() / 2.0;
    // The ellipse's parameter of the ray at Degrees, in [0, 2 pi).
    auto parameter = [&](double degrees) {
        const double a = degrees * Pi / 180;
        // On a flattened ellipse the parameter differs from the ray's angle, so each axis is
        // weighted by the other radius. With rx 20 and ry 10, a ray at 45 degrees has the
        // parameter 63.4 degrees, whose point (8.9, 8.9) does lie on that ray.
        const double t = std::atan2(rx * std::sin(a), ry * std::cos(a));
        return t < 0 ? t + 2 * Pi : t;
    };
    const double t0 = parameter(Start);
    // A full turn is set outright, since its two end parameters coincide and their difference
    // would be about zero. An arc crossing zero degrees comes out negative and gains one turn:
    // from 270 through 180 degrees gives 90 - 270 = -180, then 180.
    double span = Sweep >= 360 ? 2 * Pi : parameter(Start + Sweep) - t0;
    if (span < 0) span += 2 * Pi;
    const double t1 = t0 + (Sweep == 0 ? 0 : span);
    TCanvasPath path;
    auto point = [&](double t) { return TPointF{cx + rx * std::cos(t), cy + ry * std::sin(t)}; };
    const TPointF begin = point(t0);
    if (Pie) {
        path.MoveTo(cx, cy);
        path.LineTo(begin.X, begin.Y);
    } else {
        path.MoveTo(begin.X, begin.Y);
    }
    // The small subtraction stops rounding noise from splitting an exact quarter into two pieces.
    // At least one piece is kept so that the step below never divides by zero for an empty sweep.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(t1 - t0) / (Pi / 2) - 1e-9)));
    const double step = (t1 - t0) / pieces;
    // Length of the Bezier control arms, on a unit circle, that follow the tangents at both ends
    // of a piece; for 90 degrees it is about 0.552. The radii then stretch the circle into the
    // ellipse.
    const double k = 4.0 / 3 * std::tan(step / 4);
    // A zero sweep adds no curve: the path is then a bare starting point, or for a pie just the
    // radius.
    for (int n = 0; n < pieces && Sweep != 0; ++n) {
        const double a = t0 + n * step, b = a + step;
        path.BezierTo(cx + rx * (std::cos(a) - k * std::sin(a)), cy + ry * (std::sin(a) + k * std::cos(a)),
                      cx + rx * (std::cos(b) + k * std::sin(b)), cy + ry * (std::sin(b) - k * std::cos(b)),
                      cx + rx * std::cos(b), cy + ry * std::sin(b));
    }
    if (Pie) path.CloseFigure();
    return path;
}

TRect PageDraw::ElementRect(const PageDrawContext& C, const TRect& Box)
{
    return {ToDevice(Box.Left, C.ScaleX), ToDevice(Box.Top, C.ScaleY), ToDevice(Box.Right, C.ScaleX),
            ToDevice(Box.Bottom, C.ScaleY)};
}

TRect PageDraw::ObjectRect(const PageDrawContext& C, const TRect& Box)
{
    auto conv = [&](int v, int zoom) {
        // Both percentages are multiplied in before the division by 100 x 100, so truncation
        // happens as late as possible: 1000 eighths at 150 and 200 percent give 3000, then 375
        // pixels.
        return static_cast<int>(static_cast<int64_t>(v) * zoom * C.ObjectScale / 10000 / 8);
    };
    return {conv(Box.Left, C.ScaleX), conv(Box.Top, C.ScaleY), conv(Box.Right, C.ScaleX), conv(Box.Bottom, C.ScaleY)};
}

bool PageDraw::IsElementSelected(const PageDrawContext& C, const TCvCalcItem* Element)
{
    if (!C.MeasureSelection || !Element) return false;
    const auto& list = *C.MeasureSelection;
    // Null entries are passed over. Comparing item and role instead of the pointer lets another
    // placement object of the same item match too.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it && (*it)->Item == Element->Item && (*it)->Role == Element->Role) return true;
    return false;
}

bool PageDraw::IsObjectSelected(const PageDrawContext& C, const TCvCalcItem* Element)
{
    // This list belongs to the window, so without a window nothing counts as selected.
    if (!C.Window || !Element) return false;
    const auto& list = C.Window->FSelectedObjects;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it && (*it)->Item == Element->Item && (*it)->Role == Element->Role) return true;
    return false;
}

void PageDraw::DrawGlyphText(PageDrawContext& C, int X, int Y, const std::string& Text, uint8_t Quality)
{
    TCanvas& canvas = *C.Canvas;
    const TFont previous = canvas.Font();
    TFont font = previous;
    font.Style = previous.Style & fsBold;
    font.Escapement = 0;
    font.Quality = static_cast<TFontQuality>(Quality);
    canvas.SetFont(font);
    // The ascent is read only after the new font is set, because TextOut takes the top of the text
    // and the baseline lies one ascent of that very font below it. The old font comes back even if
    // drawing throws.
    TryFinally([&] { canvas.TextOut(X, Y - canvas.GetTextMetrics().Ascent, Text); }, [&] { canvas.SetFont(previous); });
}

void PageDraw::DrawParentheses(PageDrawContext& C, int Type, int X1, int Y1, int X2, int Y2)
{
    static const char* const Pairs[3][2] = {{"(", ")"}, {"[", "]"}, {"{", "}"}};
    // An unknown type returns before the font is touched. For a known one the face and size stay
    // changed on the canvas, so a caller that draws more text must set its own font again.
    if (Type < 1 || Type > 3) return;
    TCanvas& canvas = *C.Canvas;
    canvas.SetFontName(C.Window->Score()->TextFont);
    canvas.SetFontSize(C.F8);
    canvas.TextOut(X1, Y1, Pairs[Type - 1][0]);
    canvas.TextOut(X2, Y2, Pairs[Type - 1][1]);
}

void PageDraw::DrawAccolade(PageDrawContext& C, const TCvItem& Item, const TRect& R, int Percent)
{
    TCanvas& canvas = *C.Canvas;
    const TColor color = static_cast<TColor>(Item.GetU32(MarkBlock::Color));
    const int L = R.Left, T = R.Top, B = R.Bottom;
    const int shape = Item.GetU8(MarkBlock::Value);
    if (shape == 1 || shape == 2) {
        canvas.SetPen(TPen{color, 1, psSolid, pmCopy});
        canvas.SetBrush(TBrush{color, bsSolid});
    }
    if (shape == 1) {
        // The staff size shrinks or enlarges only this bracket's measures: u(3) of 12 pixels at 75
        // percent becomes 9. The square bracket below uses the page sizes as they are.
        auto sized = [&](int v) { return Percent != 100 ? v * Percent / 100 : v; };
        const int a1 = sized(C.U1), a2 = sized(C.U2), a3 = sized(C.U3), a4 = sized(C.U4), a6 = sized(C.U6);
        const int x0 = L + a6;
        // One closed outline gives the thick upright and its two pointed wings, which reach a2
        // beyond the top and bottom of the rectangle.
        canvas.Polygon({{x0 + a1, T - a2},
                        {x0 - a3, T},
                        {x0 - a4 - a1, T},
                        {x0 - a4 - a1, B},
                        {x0 - a3, B},
                        {x0 + a1, B + a2},
                        {x0 - a3, B - a1},
                        {x0 - a3, T + a1},
                        {x0 + a1, T - a2}});
    } else if (shape == 2) {
        const int x0 = L + C.U4;
        // The outline runs to the lower tip and back over the same points, so it encloses no area
        // and shows as a one-pixel bracket.
        canvas.Polygon({{x0 + C.U1, T},
                        {x0 - C.U3, T},
                        {x0 - C.U3, B},
                        {x0 + C.U1, B},
                        {x0 - C.U3, B},
                        {x0 - C.U3, T},
                        {x0 + C.U1, T}});
    } else {
        // The brace glyph fills half its font's cell, so a cell twice the
        // span gives a brace as tall as the group.
        canvas.SetBrushStyle(bsClear);
        const TFont previous = canvas.Font();
        TFont font;
        font.Name = SymbolFace(*C.Window->Score(), Item.GetU8(MarkBlock::FontIndex));
        font.Height = (B - T) * 40 / 20;
        // The brace's average width follows the staff's size and the scale at the zoom.
        font.Width = static_cast<int>(int64_t{Percent} * C.ScaleZoom * 30 / 1000000);
        font.PixelsPerInch = previous.PixelsPerInch;
        font.Color = color;
        font.Quality = fqAntialiased;
        canvas.SetFont(font);
        TryFinally(
            [&] {
                const int mid = (T + B) / 2;
                // The glyph's baseline is put at the middle of the group, with the ascent taken
                // from the brace font just set.
                canvas.TextOut(L + C.U2, mid - canvas.GetTextMetrics().Ascent, SymbolFont::SymbolText('!'));
            },
            [&] { canvas.SetFont(previous); });
    }
}

void PageDraw::DrawCornerMarks(PageDrawContext& C, const TRect& R)
{
    if (Exporting(C)) return;
    TCanvas& canvas = *C.Canvas;
    RedPen(canvas);
    const int a = C.U2;
    const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
    // Each corner gets an open angle whose two arms are u(2) long and run inward along the edges.
    canvas.Polyline({{L, T + a}, {L, T}, {L + a, T}});
    canvas.Polyline({{Rt - a, T}, {Rt, T}, {Rt, T + a}});
    canvas.Polyline({{Rt, B - a}, {Rt, B}, {Rt - a, B}});
    canvas.Polyline({{L + a, B}, {L, B}, {L, B - a}});
}

void PageDraw::DrawGripMark(PageDrawContext& C, TPoint P)
{
    if (Exporting(C)) return;
    TCanvas& canvas = *C.Canvas;
    RedPen(canvas);
    canvas.SetBrushStyle(bsClear);
    Square(canvas, P.X, P.Y, C.Mark3D100);
}

void PageDraw::DrawSizeHandles(PageDrawContext& C, const TRect& R)
{
    if (Exporting(C)) return;
    TCanvas& canvas = *C.Canvas;
    RedPen(canvas);
    canvas.SetBrushStyle(bsClear);
    const int s = C.Mark6D100, h = C.Mark3D100;
    const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
    // The corner handles and the four at the middles of the edges all lie inside the rectangle,
    // unlike the end handles, which are centred on their points and stick out by half.
    const int mx = (L + Rt) / 2, my = (T + B) / 2;
    canvas.Rectangle(L, T, L + s, T + s);
    canvas.Rectangle(Rt - s, T, Rt, T + s);
    canvas.Rectangle(Rt - s, B - s, Rt, B);
    canvas.Rectangle(L, B - s, L + s, B);
    canvas.Rectangle(mx - h, T, mx + h, T + s);
    canvas.Rectangle(Rt - s, my - h, Rt, my + h);
    canvas.Rectangle(mx - h, B - s, mx + h, B);
    canvas.Rectangle(L, my - h, L + s, my + h);
}

void PageDraw::DrawEndHandles(PageDrawContext& C, const TRect& R)
{
    if (Exporting(C)) return;
    TCanvas& canvas = *C.Canvas;
    RedPen(canvas);
    canvas.SetBrushStyle(bsClear);
    Square(canvas, R.Left, R.Top, C.Mark3D100);
    Square(canvas, R.Right, R.Bottom, C.Mark3D100);
}

void PageDraw::DrawLineHandle(PageDrawContext& C, const TRect& R)
{
    if (Exporting(C)) return;
    TCanvas& canvas = *C.Canvas;
    RedPen(canvas);
    canvas.SetBrushStyle(bsClear);
    // The rectangle serves as a pair of end points here, and only the second end gets a square.
    canvas.MoveTo(R.Left, R.Top);
    canvas.LineTo(R.Right, R.Bottom);
    Square(canvas, R.Right, R.Bottom, C.Mark3D100);
}

TPoint PageDraw::RotatePoint(TPoint P, double Cos, double Sin)
{
    // With y growing downward a positive angle turns anticlockwise on screen: (10, 0) at 90
    // degrees becomes (0, -10), straight up.
    return {CvRender::Nearest(P.X * Cos + P.Y * Sin), CvRender::Nearest(-P.X * Sin + P.Y * Cos)};
}

void PageDraw::ApplyDrag(TRect& R, int Mode, TPoint D)
{
    // Modes 2 to 9 go clockwise from the top-left corner, and any other value leaves the rectangle
    // alone. Edges aren't reordered, so a drag past the opposite edge gives a negative width or
    // height.
    switch (Mode) {
    case 1: R = OffsetRect(R, D.X, D.Y); break;
    case 2: R.Left += D.X, R.Top += D.Y; break;
    case 3: R.Top += D.Y; break;
    case 4: R.Right += D.X, R.Top += D.Y; break;
    case 5: R.Right += D.X; break;
    case 6: R.Right += D.X, R.Bottom += D.Y; break;
    case 7: R.Bottom += D.Y; break;
    case 8: R.Left += D.X, R.Bottom += D.Y; break;
    case 9: R.Left += D.X; break;
    default: break;
    }
}

std::vector<TPoint> PageDraw::ArrowHead(TPoint Tip, int DX, int DY, int A, int B)
{
    constexpr double HalfPi = 1.57079632679489661923;
    // Only the acute slope is taken here, while the signs below point back from the tip. A
    // vertical line is handled apart to avoid dividing by zero. With the tip at (100, 50), DX 10,
    // DY 0, A 5 and B 1, the other corners are (95, 49) and (95, 51).
    const double theta = DX == 0 ? HalfPi : std::fabs(std::atan(static_cast<double>(DY) / DX));
    const int sx = DX > 0 ? -1 : 1, sy = DY > 0 ? -1 : 1;
    const double c = std::cos(theta), s = std::sin(theta);
    return {Tip,
            {Tip.X + sx * CvRender::Nearest(A * c + B * s), Tip.Y + sy * CvRender::Nearest(A * s - B * c)},
            {Tip.X + sx * CvRender::Nearest(A * c - B * s), Tip.Y + sy * CvRender::Nearest(A * s + B * c)}};
}

void PageDraw::WriteTurnedLines(TCanvas& Canvas, const TRect& R, int Angle, const std::vector<std::string>& Lines,
                                const std::vector<int>& OffsetsX, int LineHeight, int Widest)
{
    constexpr double Pi = 3.14159265358979323846;
    using CvRender::Nearest;
    const double a = Angle * Pi / 180;
    const double s = std::sin(a), c = std::cos(a);
    // The shift below moves the turned block's leftmost and topmost extent onto the corner of R,
    // with one case per quadrant because different corners of the block become the extremes. At 90
    // degrees and a widest line of 40, the block moves down 40, since the text runs upward.
    const double W = Widest, H = static_cast<double>(LineHeight) * static_cast<double>(Lines.size());
    TPoint block;
    if (Angle <= 90)
        block = {0, Nearest(s * W)};
    else if (Angle <= 180)
        block = {-Nearest(c * W), Nearest(s * W - c * H)};
    else if (Angle <= 270)
        block = {-Nearest(c * W + s * H), -Nearest(c * H)};
    else
        block = {-Nearest(s * H), 0};
    for (size_t k = 0; k < Lines.size(); ++k) {
        // OffsetsX needs an entry for each line. At 90 degrees and a line height of 12, the second
        // line's offset (0, 12) turns into (12, 0), so it stands to the right of the first.
        const TPoint turned = RotatePoint({OffsetsX[k], static_cast<int>(k) * LineHeight}, c, s);
        Canvas.TextOut(R.Left + turned.X + block.X, R.Top + turned.Y + block.Y, Lines[k]);
    }
}

namespace {

// The first Count characters of a UTF-8 line and the rest.
std::pair<std::string, std::string> SplitAt(const std::string& Line, int Count)
{
    const std::u32string text = Text::Utf8ToUtf32(Line);
    // Counting is done on code points, so a multi-byte character is never cut. A count below zero
    // or past the end is clamped, leaving one half empty.
    const size_t n = static_cast<size_t>(std::clamp<int>(Count, 0, static_cast<int>(text.size())));
    return {Text::Utf32ToUtf8(text.substr(0, n)), Text::Utf32ToUtf8(text.substr(n))};
}

} // namespace

void PageDraw::WriteEditedLine(TCanvas& Canvas, const TCvWindow& W, int X, int Y, const std::string& Line, int Index,
                               TColor Color)
{
    if (Index < W.FTextSelStartLine || Index > W.FTextSelEndLine) {
        Canvas.TextOut(X, Y, Line);
        return;
    }
    const int length = static_cast<int>(Text::Utf8ToUtf32(Line).size());
    // The first selected line starts at the selection's character and the last one ends at it;
    // lines between are selected from 0 to their full length.
    const int from = Index == W.FTextSelStartLine ? W.FTextSelStartChar : 0;
    const int to = Index == W.FTextSelEndLine ? W.FTextSelEndChar : length;
    const auto [before, rest] = SplitAt(Line, from);
    // The second split works on the remainder, so its count is relative: "abcdef" selected from 2
    // to 4 falls into "ab", "cd" and "ef".
    const auto [selected, after] = SplitAt(rest, to - from);
    int x = X;
    if (!before.empty()) {
        Canvas.TextOut(x, Y, before);
        x += Canvas.TextWidth(before);
    }
    if (!selected.empty()) {
        Canvas.SetFontColor(clWhite);
        Canvas.SetBrush(TBrush{TextSelectionColor, bsSolid});
        Canvas.TextOut(x, Y, selected);
        x += Canvas.TextWidth(selected);
        // The colour and the clear brush are put back before the rest is drawn, or the tail and
        // later lines would keep the white text and the selection background.
        Canvas.SetFontColor(Color);
        Canvas.SetBrushStyle(bsClear);
    }
    if (!after.empty()) Canvas.TextOut(x, Y, after);
}
