// The graphic-object painter: texts, pictures, lines, rectangles, ellipses,
// arcs, embedded objects and page marks, and their selection handles.

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Stream.h"
#include "platform/Text.h"
#include "score/model/CalcItem.h"
#include "score/model/Item.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Image.h"
#include "score/model/items/Line.h"
#include "score/model/items/OleObject.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "score/model/Score.h"
#include "score/render/ItemPainter.h"
#include "score/render/Nearest.h"
#include "score/render/PageDrawContext.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

using CvRender::Nearest;

namespace {

constexpr double Pi = 3.14159265358979323846;

// One object during one PaintObject call. The element E may be null; then the mode is 0, the drag
// is zero and nothing counts as selected. Origin is in device pixels.
struct TObjectPaint {
    PageDrawContext& C;
    TCanvas& Canvas;
    TCvItem& Item;
    PCvCalcItem E;
    TPoint Origin;

    // The low four bits of Flags hold the drag mode, which leaves room for the arc's end modes 10
    // and 11.
    int Mode() const { return E ? E->Flags & 0x0F : 0; }
    // The pointer movement, in device pixels as it stands.
    TPoint Drag() const { return E ? E->DragOffset() : TPoint{}; }
    bool Selected() const { return E && PageDraw::IsObjectSelected(C, E); }
    int Scale() const { return C.Window->Score()->Scale(); }
    // A line width byte at the score's scale and the zoom.
    int PenWidth(int Width) const { return static_cast<int>(int64_t{Width} * Scale() * C.ScaleX / 10000); }

    // A box in eighths to device pixels with the origin.
    TRect Device(const TRect& Box) const
    {
        // The origin is already in device pixels, so it is added after the box has been converted.
        const TRect r = PageDraw::ObjectRect(C, Box);
        return OffsetRect(r, Origin.X, Origin.Y);
    }
    // The device rectangle of (x, y, width, height) at the given block
    // offsets, with the origin and the drag of the handles 1 to 9.
    TRect BlockRect(size_t X, size_t Y, size_t W, size_t H) const
    {
        // Positions are signed and sizes unsigned 16-bit values, but the sum is an int: x = 30000
        // with width 40000 gives 70000 without wrapping.
        const int x = Item.GetI16(X), y = Item.GetI16(Y);
        TRect r = Device({x, y, x + Item.GetU16(W), y + Item.GetU16(H)});
        // The drag is a pointer movement in device pixels, so it must follow the conversion from
        // eighths.
        PageDraw::ApplyDrag(r, Mode(), Drag());
        return r;
    }
    // The element's box (or (x, y, x, y)) with the origin and drag.
    TRect ElementBox(size_t X, size_t Y) const
    {
        const int x = Item.GetI16(X), y = Item.GetI16(Y);
        // Without an element the box has no extent, and just its top left corner places the
        // object.
        TRect r = Device(E ? E->Box : TRect{x, y, x, y});
        PageDraw::ApplyDrag(r, Mode(), Drag());
        return r;
    }
    void SizeHandles(const TRect& R) const
    {
        if (Selected()) PageDraw::DrawSizeHandles(C, R);
    }
};

// The painters that set a pen style from the object call this at their end, so that a dashed pen
// does not carry over into the handles or the next drawing.
void PenStyleSolid(TCanvas& Canvas) { Canvas.SetPenStyle(psSolid); }

// A byte outside 0 to 4 falls back to a solid pen instead of being cast to a style that does not
// exist.
TPenStyle PenStyleOf(int Byte) { return Byte >= 0 && Byte <= 4 ? static_cast<TPenStyle>(Byte) : psSolid; }

// A text font at a size byte (0 = 8): scaled by ScaleY except when printing.
void SelectTextFont(TObjectPaint& O, const std::string& Name, int SizeByte, TFontStyles Style, TColor Color, int Angle)
{
    // Size 0 stands for 8 points. On the window the size follows the vertical zoom, so 12 points
    // at ScaleY 150 become 18; in print the points stay as they are.
    int points = SizeByte == 0 ? 8 : SizeByte;
    if (O.C.Window->FStyle != wsPrint) points = Nearest(static_cast<double>(points) * O.C.ScaleY / 100);
    TFont font = O.Canvas.Font();
    font.Name = Name.empty() ? "Arial" : Text::AnsiToUtf8(Name);
    font.SetSize(points);
    font.Style = Style;
    font.Color = Color;
    // Escapement counts tenths of a degree: an angle of 45 becomes 450.
    font.Escapement = Angle * 10;
    O.Canvas.SetFont(font);
    O.Canvas.SetBrushStyle(bsClear);
}

// Lines are measured with an upright font first, since their offsets and widths run along the
// text. For a turned text the font is then selected again with its angle and the whole block is
// written at once.
void PaintText(TObjectPaint& O)
{
    const auto& text = static_cast<const TCvText&>(O.Item);
    const TCvWindow& w = *O.C.Window;
    const TRect r = O.ElementBox(TextBlock::X, TextBlock::Y);
    const TColor color = static_cast<TColor>(text.GetU32(TextBlock::Color));
    const int angle = text.GetU16(TextBlock::Angle);
    // While its text is being edited the object is shown upright whatever its angle, so that the
    // selection can be painted line by line.
    const bool edited = O.E && w.FTextElement == O.E;
    const bool turned = angle != 0 && !edited;
    SelectTextFont(O, text.FontName(), text.GetU8(TextBlock::FontSize), text.GetU8(TextBlock::FontStyle), color, 0);
    const int lineHeight = O.Canvas.TextHeight("A");
    // Bits 4 and 5 of the flags hold the alignment: 1 centres, 2 sets flush right, and 0 or 3
    // leaves the line at the left edge.
    const int align = (text.GetU8(TextBlock::Flags) >> 4) & 3;
    const auto& lines = text.Lines();
    std::vector<int> offsets;
    int widest = 0;
    for (const std::string& line : lines) {
        const int width = O.Canvas.TextWidth(line);
        widest = std::max(widest, width);
        // In a box 100 wide, a line of 60 starts at 40 when flush right and at 20 when centred. A
        // line wider than the box gets a negative offset and sticks out to the left.
        offsets.push_back(align == 2 ? r.Width() - width : align == 1 ? (r.Width() - width) / 2 : 0);
    }
    if (turned) {
        SelectTextFont(O, text.FontName(), text.GetU8(TextBlock::FontSize), text.GetU8(TextBlock::FontStyle), color,
                       angle);
        PageDraw::WriteTurnedLines(O.Canvas, r, angle, lines, offsets, lineHeight, widest);
    } else {
        // Equal start and end mean that no characters are selected, and the lines are then written
        // plainly.
        const bool highlight =
            edited && (w.FTextSelStartLine != w.FTextSelEndLine || w.FTextSelStartChar != w.FTextSelEndChar);
        for (size_t k = 0; k < lines.size(); ++k) {
            const int x = r.Left + offsets[k], y = r.Top + static_cast<int>(k) * lineHeight;
            if (highlight)
                PageDraw::WriteEditedLine(O.Canvas, w, x, y, lines[k], static_cast<int>(k), color);
            else
                O.Canvas.TextOut(x, y, lines[k]);
        }
    }
    // Style and turn are cleared for whatever draws next; the font name, size and colour stay on
    // the canvas.
    TFont font = O.Canvas.Font();
    font.Style = 0;
    font.Escapement = 0;
    O.Canvas.SetFont(font);
    if (!edited) O.SizeHandles(r);
}

// Works like PaintText for a single line, except that the characters come from the placed element,
// so a mark without an element draws an empty string.
void PaintPageMark(TObjectPaint& O)
{
    const auto& mark = static_cast<const TCvPageMark&>(O.Item);
    const int x = mark.GetI16(PageMarkBlock::X), y = mark.GetI16(PageMarkBlock::Y);
    TRect r = OffsetRect(PageDraw::ElementRect(O.C, O.E ? O.E->Box : TRect{x, y, x, y}), O.Origin.X, O.Origin.Y);
    // A page mark takes part in the move (mode 1) but in no handle drag, as it has no size of its
    // own to change.
    if (O.Mode() == 1) PageDraw::ApplyDrag(r, 1, O.Drag());
    const TColor color = static_cast<TColor>(mark.GetU32(PageMarkBlock::Color));
    const int angle = mark.GetU16(PageMarkBlock::Angle);
    const std::string text = O.E ? O.E->Text() : std::string();
    SelectTextFont(O, mark.Text(), mark.GetU8(PageMarkBlock::FontSize), mark.GetU8(PageMarkBlock::FontStyle), color,
                   angle);
    if (angle != 0) {
        // The extent is measured upright, because WriteTurnedLines wants the line's height and
        // width along the text; the turned font goes back before writing.
        TFont upright = O.Canvas.Font();
        upright.Escapement = 0;
        const TFont turned = O.Canvas.Font();
        O.Canvas.SetFont(upright);
        const TSize extent = O.Canvas.TextExtent(text);
        O.Canvas.SetFont(turned);
        PageDraw::WriteTurnedLines(O.Canvas, r, angle, {text}, {0}, extent.cy, extent.cx);
    } else {
        O.Canvas.TextOut(r.Left, r.Top, text);
    }
    TFont font = O.Canvas.Font();
    font.Style = 0;
    font.Escapement = 0;
    O.Canvas.SetFont(font);
    if (O.Selected() && O.E)
        PageDraw::DrawCornerMarks(O.C, OffsetRect(PageDraw::ElementRect(O.C, O.E->Box), O.Origin.X, O.Origin.Y));
}

// The frame is drawn by StretchDraw with a null picture of length 0.
void PaintOleObject(TObjectPaint& O)
{
    const TRect r = O.BlockRect(OleObjectBlock::X, OleObjectBlock::Y, OleObjectBlock::Width, OleObjectBlock::Height);
    // Nothing is made from another program's object: its frame stands in.
    O.Canvas.StretchDraw(r, nullptr, 0);
    O.SizeHandles(O.E ? O.Device(O.E->Box) : r);
}

// A transparent picture: its pixels of the colour of its bottom-left pixel
// are left out. Made once per picture of the last few drawn; empty when the
// picture does not decode or no encoder is installed (it is drawn opaque).
const std::vector<uint8_t>& KeyedPicture(const std::vector<uint8_t>& Data)
{
    // The source bytes are kept beside the result, as they are the key of the lookup.
    struct TEntry {
        std::vector<uint8_t> Data, Keyed;
    };
    // Each thread has its own list, so no lock is needed. The returned reference points into it
    // and stays valid until its entry is dropped; adding at the front and removing at the back of
    // a deque leaves the other entries in place.
    thread_local std::deque<TEntry> made;
    for (const TEntry& e : made)
        if (e.Data == Data) return e.Keyed;
    // The entry is stored even when decoding or encoding fails. Its empty result then spares
    // another attempt at each repaint.
    TEntry entry{Data, {}};
    TBitmap bitmap;
    TPictureEncoder* encoder = PictureEncoder();
    if (encoder && ReadPicture(Data.data(), Data.size(), bitmap) && bitmap.Width > 0 && bitmap.Height > 0) {
        try {
            TMemoryStream png;
            // Row Height - 1 is the bottom one, so this pixel is the bottom left corner, whose
            // colour becomes transparent.
            encoder->WriteKeyedPng(png, bitmap, bitmap.Pixel(0, bitmap.Height - 1));
            entry.Keyed = png.TakeBytes();
        } catch (const std::exception&) {
            entry.Keyed.clear();
        }
    }
    // At most eight pictures are held. A hit does not move its entry, so the one made earliest
    // goes first.
    if (made.size() >= 8) made.pop_back();
    made.push_front(std::move(entry));
    return made.front().Keyed;
}

void PaintPicture(TObjectPaint& O)
{
    const auto& image = static_cast<const TCvImage&>(O.Item);
    const TRect r = O.BlockRect(ImageBlock::X, ImageBlock::Y, ImageBlock::Width, ImageBlock::Height);
    // An object without picture data draws nothing, not even its handles.
    if (!image.HasGraphic() || image.GraphicData().empty()) return;
    const auto& data = image.GraphicData();
    const uint8_t flags = image.GetU8(ImageBlock::Flags);
    // The natural size is scaled by the zoom for the two cases that do not stretch the picture;
    // the 64-bit product keeps a large picture from overflowing.
    const TSize natural = PictureSize(data.data(), data.size());
    const int W = static_cast<int>(int64_t{natural.cx} * O.C.ScaleX / 100);
    const int H = static_cast<int>(int64_t{natural.cy} * O.C.ScaleY / 100);
    // Flag 0x40 stretches the picture to the frame and wins over 0x80, which centres it at its
    // zoomed size; with neither it sits in the top left corner. In a frame from 0 to 100, a
    // centred picture 40 wide runs from 30 to 70. It is not clipped here when larger than the
    // frame.
    TRect target;
    if (flags & 0x40)
        target = r;
    else if (flags & 0x80)
        target = {(r.Left + r.Right - W) / 2, (r.Top + r.Bottom - H) / 2, (r.Left + r.Right + W) / 2,
                  (r.Top + r.Bottom + H) / 2};
    else
        target = {r.Left, r.Top, r.Left + W, r.Top + H};
    // Both branches are constant references to vectors, so no picture bytes are copied here.
    const std::vector<uint8_t>& keyed = flags & 0x20 ? KeyedPicture(data) : data;
    O.Canvas.StretchDraw(target, keyed.empty() ? data : keyed);
    O.SizeHandles(r);
}

// The lengths of the arrowheads of one line.
struct TArrowSizes {
    int TriangleLength, HalfWidth, DotRadius, DotLength, DiamondSide, DiamondTip;
};

// The arrowhead Style at Tip; Sign is the direction along the line (+1 from
// the first point towards the second, -1 back).
void DrawArrowhead(TCanvas& Canvas, TPoint Tip, int Style, double S, double Cc, int SignX, int SignY,
                   const TArrowSizes& A)
{
    // S and Cc describe a slope between 0 and 90 degrees, and the signs mirror it into the right
    // quadrant. Rounding comes before the sign, so mirrored heads have the same shape.
    auto at = [&](double dx, double dy) { return TPoint{Tip.X + SignX * Nearest(dx), Tip.Y + SignY * Nearest(dy)}; };
    switch (Style) {
    // A triangle with its base l along the line and w to each side. On a horizontal line with l =
    // 10 and w = 3, its base corners lie at (10, -3) and (10, 3) from the tip.
    case 1: {
        const double l = A.TriangleLength, w = A.HalfWidth;
        Canvas.Polygon({Tip, at(Cc * l + S * w, S * l - Cc * w), at(Cc * l - S * w, S * l + Cc * w)});
        break;
    }
    // A dot that begins at the tip. On a horizontal line with r = 3 and l = 6 its box runs from
    // (0, -3) to (6, 3). Negative signs can swap the corners, so they are sorted before drawing.
    case 2: {
        const double r = A.DotRadius, l = A.DotLength;
        const TPoint p = at(-S * r, -Cc * r), q = at(Cc * l + S * r, S * l + Cc * r);
        Canvas.Ellipse(std::min(p.X, q.X), std::min(p.Y, q.Y), std::max(p.X, q.X), std::max(p.Y, q.Y));
        break;
    }
    // A diamond whose side corners lie at distance side and whose far corner lies at distance tip
    // along the line.
    case 3: {
        const double side = A.DiamondSide, w = A.HalfWidth, tip = A.DiamondTip;
        Canvas.Polygon({Tip, at(Cc * side + S * w, S * side - Cc * w), at(Cc * tip, S * tip),
                        at(Cc * side - S * w, S * side + Cc * w)});
        break;
    }
    default: break;
    }
}

void PaintLine(TObjectPaint& O)
{
    const TCvItem& line = O.Item;
    // The rectangle merely carries the two end points through the box conversion; its corners may
    // lie in any order.
    const TRect points = O.Device({line.GetI16(LineBlock::X1), line.GetI16(LineBlock::Y1), line.GetI16(LineBlock::X2),
                                   line.GetI16(LineBlock::Y2)});
    TPoint p1{points.Left, points.Top}, p2{points.Right, points.Bottom};
    const TPoint drag = O.Drag();
    // Mode 1 moves the whole line, mode 2 its first end and mode 3 its second.
    if (O.Mode() == 1 || O.Mode() == 2) p1 = {p1.X + drag.X, p1.Y + drag.Y};
    if (O.Mode() == 1 || O.Mode() == 3) p2 = {p2.X + drag.X, p2.Y + drag.Y};
    const uint8_t arrows = line.GetU8(LineBlock::Arrows);
    // The high half of the byte is the head at the first point, the low half the one at the
    // second. Bit 0 is read by BehindFlag as well.
    const int first = arrows >> 4, second = arrows & 0x0F;
    const int lw = line.GetU8(LineBlock::Width);
    const TColor color = static_cast<TColor>(line.GetU32(LineBlock::Color));
    const TPenStyle style = PenStyleOf(line.GetU8(LineBlock::PenStyle));
    const int dx = p1.X - p2.X, dy = p1.Y - p2.Y;
    // The angle is taken without its sign, and a vertical line is set apart to avoid dividing by
    // zero. From (0, 0) to (30, 40) the sine is 0.8 and the cosine 0.6.
    const double theta = dx == 0 ? Pi / 2 : std::fabs(std::atan(static_cast<double>(dy) / dx));
    const double s = std::sin(theta), c = std::cos(theta);
    // The signs point from the first end towards the second: 1 for rightwards or downwards, -1 for
    // the opposite.
    const int sx = dx < 1 ? 1 : -1, sy = dy < 1 ? 1 : -1;
    TCanvas& canvas = O.Canvas;
    // PenWidth cuts off the fraction, so width 1 at score scale 80 and zoom 100 reaches the canvas
    // as 0.
    canvas.SetPen(TPen{color, O.PenWidth(lw), style, pmCopy});
    if (O.C.Graphics) {
        const bool antialias = canvas.Antialias();
        canvas.SetAntialias(true);
        if (arrows == 0) {
            canvas.MoveTo(p1.X, p1.Y);
            canvas.LineTo(p2.X, p2.Y);
        } else {
            // The heads grow with the line width, so that a thick line does not swallow them. The
            // dot's length is twice its radius, which makes it round.
            const int a1 = O.C.U1 + lw, a2 = O.C.U2 + lw, a3 = O.C.U3 + lw;
            const TArrowSizes sizes{O.C.U6 + 2 * lw, a2, a1, 2 * a1, a3, O.C.U7 + 2 * lw};
            // The stroke is shortened at an end with a head, or its blunt end would show beside
            // the tip. With a2 = 5, sine 0.8 and cosine 0.6 the cut is (3, 4).
            const TPoint cut{sx * Nearest(c * a2), sy * Nearest(s * a2)};
            TPoint q1 = p1, q2 = p2;
            if (first) q1 = {q1.X + cut.X, q1.Y + cut.Y};
            if (second) q2 = {q2.X - cut.X, q2.Y - cut.Y};
            canvas.MoveTo(q1.X, q1.Y);
            canvas.LineTo(q2.X, q2.Y);
            canvas.SetPen(TPen{color, 1, psClear, pmCopy});
            canvas.SetBrush(TBrush{color, bsSolid});
            // The heads keep the uncut ends as their tips. The second gets reversed signs, because
            // its body extends back towards the first point.
            DrawArrowhead(canvas, p1, first, s, c, sx, sy, sizes);
            DrawArrowhead(canvas, p2, second, s, c, -sx, -sy, sizes);
        }
        canvas.SetAntialias(antialias);
    } else {
        canvas.MoveTo(p1.X, p1.Y);
        canvas.LineTo(p2.X, p2.Y);
        // The heads get a thin solid outline, whatever the line's own width and style.
        canvas.SetPen(TPen{color, 1, psSolid, pmCopy});
        if (arrows != 0) {
            const int L = O.C.MarkD10, W = O.C.Mark3D100, B = O.C.Mark6D100, L2 = O.C.MarkD20;
            const TArrowSizes sizes{L, W, W, B, L2, L};
            canvas.SetBrush(TBrush{color, bsSolid});
            DrawArrowhead(canvas, p1, first, s, c, sx, sy, sizes);
            DrawArrowhead(canvas, p2, second, s, c, -sx, -sy, sizes);
        }
    }
    PenStyleSolid(canvas);
    if (O.Selected()) PageDraw::DrawEndHandles(O.C, {p1.X, p1.Y, p2.X, p2.Y});
}

// The fill of a smoothed figure: solid, or a hatch in the fill colour on
// white; nothing for style 1.
template <class Figure> void SmoothFill(TCanvas& Canvas, int FillStyle, TColor FillColor, Figure Draw)
{
    // Drawn with a clear pen, so that the outline stroked afterwards alone sets the edge.
    if (FillStyle == 1) return;
    Canvas.SetPen(TPen{FillColor, 1, psClear, pmCopy});
    // A hatch leaves gaps between its strokes, so the figure is first filled white and then
    // hatched, calling Draw twice. Style 0 and values above 7 fill solid.
    if (FillStyle >= 2 && FillStyle <= 7) {
        Canvas.SetBrush(TBrush{clWhite, bsSolid});
        Draw();
        Canvas.SetBrush(TBrush{FillColor, static_cast<TBrushStyle>(FillStyle)});
    } else {
        Canvas.SetBrush(TBrush{FillColor, bsSolid});
    }
    Draw();
}

TBrushStyle BrushStyleOf(int Byte) { return Byte >= 0 && Byte <= 7 ? static_cast<TBrushStyle>(Byte) : bsSolid; }

void PaintRectangle(TObjectPaint& O, bool Ellipse)
{
    const TCvItem& item = O.Item;
    const TRect r = O.BlockRect(RectangleBlock::X, RectangleBlock::Y, RectangleBlock::Width, RectangleBlock::Height);
    const TColor line = static_cast<TColor>(item.GetU32(RectangleBlock::LineColor));
    const TColor fill = static_cast<TColor>(item.GetU32(RectangleBlock::FillColor));
    const TPenStyle style = PenStyleOf(item.GetU8(RectangleBlock::PenStyle));
    const int fillStyle = item.GetU8(RectangleBlock::FillStyle);
    TCanvas& canvas = O.Canvas;
    // Fill and outline share this one figure, so both passes cover the same corners.
    auto draw = [&] {
        if (Ellipse)
            canvas.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
        else
            canvas.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    };
    if (O.C.Graphics) {
        const bool antialias = canvas.Antialias();
        canvas.SetAntialias(true);
        SmoothFill(canvas, fillStyle, fill, draw);
        canvas.SetPen(TPen{line, O.PenWidth(item.GetU8(RectangleBlock::LineWidth)), style, pmCopy});
        // The clear brush keeps the outline pass from painting over the fill just made.
        canvas.SetBrush(TBrush{fill, bsClear});
        draw();
        canvas.SetAntialias(antialias);
    } else {
        canvas.SetPen(TPen{line, O.C.U1, style, pmCopy});
        canvas.SetBrush(TBrush{fill, BrushStyleOf(fillStyle)});
        draw();
    }
    PenStyleSolid(canvas);
    O.SizeHandles(r);
}

// The direction of P seen from the centre, clockwise from the positive x
// axis in whole degrees.
int Direction(TPoint P, TPoint Centre)
{
    const int dx = P.X - Centre.X, dy = P.Y - Centre.Y;
    // A vertical direction is decided by sign alone, avoiding a division by zero; a point on the
    // centre counts as 0.
    if (dx == 0) return dy > 0 ? 90 : dy < 0 ? 270 : 0;
    // The arctangent covers just the right half, so the left half adds 180 and the upper right
    // 360. An offset of (-10, 10) gives -45 + 180 = 135, and (10, -10) gives 315. A direction
    // slightly above the positive axis can round to 360.
    int angle = Nearest(std::atan(static_cast<double>(dy) / dx) * 180 / Pi);
    if (dx < 0)
        angle += 180;
    else if (dy < 0)
        angle += 360;
    return angle;
}

void PaintArc(TObjectPaint& O)
{
    const TCvItem& item = O.Item;
    const int kind = item.Kind();
    const int x = item.GetI16(ArcBlock::X), y = item.GetI16(ArcBlock::Y);
    TRect r = O.Device({x, y, x + item.GetU16(ArcBlock::Width), y + item.GetU16(ArcBlock::Height)});
    const TRect ends = O.Device({item.GetI16(ArcBlock::StartX), item.GetI16(ArcBlock::StartY),
                                 item.GetI16(ArcBlock::EndX), item.GetI16(ArcBlock::EndY)});
    TPoint S{ends.Left, ends.Top}, E{ends.Right, ends.Bottom};
    const int mode = O.Mode();
    const TPoint drag = O.Drag();
    PageDraw::ApplyDrag(r, mode, drag);
    // Modes 10 and 11 drag a single end of the arc, while mode 1 takes both along with the box.
    if (mode == 1 || mode == 10) S = {S.X + drag.X, S.Y + drag.Y};
    if (mode == 1 || mode == 11) E = {E.X + drag.X, E.Y + drag.Y};
    const int lw = item.GetU8(ArcBlock::LineWidth);
    const TColor line = static_cast<TColor>(item.GetU32(ArcBlock::LineColor));
    const TColor fill = static_cast<TColor>(item.GetU32(ArcBlock::FillColor));
    const TPenStyle style = PenStyleOf(item.GetU8(ArcBlock::PenStyle));
    const int fillStyle = item.GetU8(ArcBlock::FillStyle);
    TCanvas& canvas = O.Canvas;
    // Segments take the plain branch even when smoothing is on, as the path is built for arcs and
    // pies.
    if (O.C.Graphics && kind != ikSegment) {
        const TPoint centre{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
        // The plain calls run counterclockwise from S to E, which is the same curve as clockwise
        // from E to S. With S at 0 and E at 90 degrees, start is 90 and the sweep -90 turns into
        // 270.
        const int start = Direction(E, centre);
        int sweep = Direction(S, centre) - start;
        if (sweep < 0) sweep += 360;
        const bool antialias = canvas.Antialias();
        canvas.SetAntialias(true);
        const TCanvasPath path = PageDraw::ArcPath(r, start, sweep, kind == ikPie);
        // Just the pie is filled; an open arc gets its stroke alone.
        if (kind == ikPie) SmoothFill(canvas, fillStyle, fill, [&] { canvas.FillPath(path); });
        canvas.SetPen(TPen{line, O.PenWidth(lw), style, pmCopy});
        canvas.SetBrushStyle(bsClear);
        canvas.StrokePath(path);
        canvas.SetAntialias(antialias);
    } else {
        // Width 0 falls back to the context's unit U1 instead of vanishing.
        const int width = lw == 0 ? O.C.U1 : static_cast<int>(int64_t{lw} * O.C.ScaleX / 100);
        canvas.SetPen(TPen{line, width, style, pmCopy});
        canvas.SetBrush(TBrush{fill, BrushStyleOf(fillStyle)});
        if (kind == ikArc)
            canvas.Arc(r.Left, r.Top, r.Right, r.Bottom, S.X, S.Y, E.X, E.Y);
        else if (kind == ikPie)
            canvas.Pie(r.Left, r.Top, r.Right, r.Bottom, S.X, S.Y, E.X, E.Y);
        else
            canvas.Chord(r.Left, r.Top, r.Right, r.Bottom, S.X, S.Y, E.X, E.Y);
    }
    PenStyleSolid(canvas);
    // Selected implies an element, so Box2 can be read. The size handles follow the dragged box,
    // and a handle line from its middle leads to each end of the arc.
    if (O.Selected()) {
        TRect box = O.Device(O.E->Box2);
        PageDraw::ApplyDrag(box, mode, drag);
        PageDraw::DrawSizeHandles(O.C, box);
        const TPoint middle{(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2};
        PageDraw::DrawLineHandle(O.C, {middle.X, middle.Y, S.X, S.Y});
        PageDraw::DrawLineHandle(O.C, {middle.X, middle.Y, E.X, E.Y});
    }
}

// The behind flag of an object: bit 0 of its flag byte, of the arrow byte for a line.
bool BehindFlag(const TCvItem& Item)
{
    // The flag byte sits at another offset in each kind's block, so a new page object kind needs
    // its own case here; otherwise it counts as not behind.
    switch (Item.Kind()) {
    case ikOleObject: return Item.GetU8(OleObjectBlock::Flags) & 1;
    case ikText: return Item.GetU8(TextBlock::Flags) & 1;
    case ikImage: return Item.GetU8(ImageBlock::Flags) & 1;
    case ikLine: return Item.GetU8(LineBlock::Arrows) & 1;
    case ikRectangle:
    case ikEllipse: return Item.GetU8(RectangleBlock::Flags) & 1;
    case ikArc:
    case ikPie:
    case ikSegment: return Item.GetU8(ArcBlock::Flags) & 1;
    case ikPageMark: return Item.GetU8(PageMarkBlock::Field) & 1;
    default: return false;
    }
}

} // namespace

void CvEditor::PaintObject(TCvItem* Item, PCvCalcItem Element, int DX, bool Behind, int DY, PageDrawContext& Context)
{
    if (!Item || !Context.Canvas || !Context.Window || !Context.Window->Score()) return;
    const int kind = Item->Kind();
    const bool known = HasFamily(kind, kfPageObject);
    // An object matches one value of Behind, so a caller that runs both passes draws it once.
    if (!known || BehindFlag(*Item) != Behind) return;
    // The initialisers follow the field order of TObjectPaint, with the caller's shift as Origin.
    TObjectPaint O{Context, *Context.Canvas, *Item, Element, {DX, DY}};
    switch (kind) {
    case ikOleObject: PaintOleObject(O); break;
    case ikText: PaintText(O); break;
    case ikImage: PaintPicture(O); break;
    case ikLine: PaintLine(O); break;
    case ikRectangle: PaintRectangle(O, false); break;
    case ikEllipse: PaintRectangle(O, true); break;
    case ikArc:
    case ikPie:
    case ikSegment: PaintArc(O); break;
    case ikPageMark: PaintPageMark(O); break;
    default: break;
    }
}
