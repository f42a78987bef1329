// Marks of single notes and rests: augmentation dots, accidentals, note-side
// marks, tuplets, staccato, tenuto and tremolo.

#include "platform/SymbolFont.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/LayoutPage.h"
#include "score/model/Score.h"
#include "score/render/ItemPaint.h"
#include "score/render/Nearest.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

#include <string>

using CvRender::Nearest;

namespace CvPaint {

namespace {

// Null when the item has no owner. Callers test the pointer before they read Kind or a block field
// through it.
const TCvItem* OwnerItem(const TCvItem& Item) { return Item.Owner() ? Item.Owner()->AsItem() : nullptr; }

// The voice key of the note or rest that holds a mark; -1 for other owners.
int OwnerVoiceKey(const TCvItem* Owner)
{
    // The voice key is a different field in NoteBlock and PauseBlock, so Kind has to be settled
    // before the byte is read. A key read as an unsigned byte cannot be negative, which leaves -1
    // free to mean "no voice" in PaintDots.
    if (Owner && Owner->Kind() == ikNote) return Owner->GetU8(NoteBlock::VoiceKey);
    if (Owner && Owner->Kind() == ikPause) return Owner->GetU8(PauseBlock::VoiceKey);
    return -1;
}

// A mark that takes the colour of its note: the note's own, or grey.
TColor NoteMarkColor(const TItemPaint& I)
{
    const TCvItem* owner = OwnerItem(*I.Item);
    // A mark without a note as owner falls back on its own colour and its own voice key.
    if (!owner || owner->Kind() != ikNote)
        return I.Colour(MarkColor(*I.Item), I.Item->GetU8(MarkBlock::VoiceKey), ctAll);
    // These are the arguments PaintNote passes for a note that is not lit, so mark and head get
    // the same colour. During playback the head may turn red while the mark keeps this colour.
    return I.Colour(static_cast<TColor>(owner->GetU32(NoteBlock::Color)), owner->GetU8(NoteBlock::VoiceKey), ctAll);
}

// Drag mode 1 shifts the whole placement. It changes I.R, so it has to run after I.R is set and
// before coordinates are taken from it.
void MoveWhole(TItemPaint& I)
{
    if (I.Mode() == 1) PageDraw::ApplyDrag(I.R, 1, I.Drag());
}

} // namespace

// Boxes that the layout keeps relative to the staff scale with the line
// distance the page renderer drew.
TRect StaffRelativeRect(const TItemPaint& I, const TRect& Box)
{
    const TCvLayoutRow* row = I.E.Row;
    // An unscaled row, a missing row or a line space of 0 takes the plain conversion. The last
    // test also protects the division below.
    if (!(I.E.RowFlags & rfRowScaled) || !row || row->LineSpace == 0) return PageDraw::ElementRect(I.C, Box);
    const int top = PageDraw::ToDevice(row->TopLine, I.C.ScaleX);
    // Heights are offsets from the top staff line, scaled by painted over stored line space. With
    // a stored space of 8 and a painted one of 10, an offset of 16 lands 20 pixels below the top
    // line. The product is taken in 64 bits so that it cannot overflow before the division.
    auto y = [&](int v) {
        return static_cast<int>(static_cast<int64_t>(v) * row->PaintedLineSpace / row->LineSpace) + top;
    };
    return {PageDraw::ToDevice(Box.Left, I.C.ScaleX), y(Box.Top), PageDraw::ToDevice(Box.Right, I.C.ScaleX),
            y(Box.Bottom)};
}

// Draws a row of equal dots at mid-height of the box, running right from its left edge. The canvas
// is shared, so antialiasing is put back as found and the pen style returns to solid.
void PaintDots(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    const TCvItem* owner = OwnerItem(mark);
    // PaintRest draws no sign for a rest with this bit, so its dots are left out too. The return
    // comes before I.R is set and before the corner marks.
    if (owner && owner->Kind() == ikPause && (owner->GetU8(PauseBlock::Flags) & 0x80)) return;
    I.R = StaffRelativeRect(I, I.E.Box);
    MoveWhole(I);
    const int w = I.U(1), O = I.U(2), step = I.U(5);
    const int key = OwnerVoiceKey(owner);
    // With a note or rest as owner, its voice key goes into the colour choice. Otherwise the
    // mark's colour is used as it stands.
    const TColor color = key < 0 ? MarkColor(mark) : I.Colour(MarkColor(mark), key, ctAll);
    I.Solid(color);
    const bool antialias = I.Canvas.Antialias();
    if (I.C.Graphics) {
        // Without an outline, the dot is just the filled ellipse.
        I.Canvas.SetPenStyle(psClear);
        I.Canvas.SetAntialias(true);
    }
    int x = I.R.Left + I.U(2);
    const int y = (I.R.Top + I.R.Bottom) / 2;
    // Length holds the number of dots beyond the first: 0 draws one dot and 1 draws two, the
    // second I.U(5) to the right. The ellipse reaches w left and above its point but O right and
    // below.
    for (int n = mark.GetU16(MarkBlock::Length) + 1; n > 0; --n, x += step)
        I.Canvas.Ellipse(x - w, y - w, x + O, y + O);
    I.Canvas.SetAntialias(antialias);
    I.Canvas.SetPenStyle(psSolid);
    I.CornerMarks();
}

// The switch turns the stored value into a glyph code and a, the distance from the top of the box
// to the height at which the glyph is drawn. The brackets are placed from the same a, so a changed
// entry moves both.
void PaintAccidental(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    I.R = PageDraw::ElementRect(I.C, I.E.Box);
    MoveWhole(I);
    const int h = I.U(6), h1 = I.PageU(6);
    const int value = mark.GetU8(MarkBlock::Value);
    int code = 0, a = 0;
    switch (value) {
    case 0: code = '@', a = 2 * h; break;
    case 1: code = 'A', a = 2 * h; break;
    case 2: code = 'B', a = h + h1 / 2; break;
    case 3: code = 'C', a = h / 2; break;
    case 4: code = 'D', a = h + h / 2; break;
    // The sums build fractions of h by integer division. With h = 12, this entry gives 12 + 6 + 3
    // = 21.
    case 5: code = 'E', a = h + h / 2 + h / 4; break;
    case 6: code = 'F', a = h + h / 2; break;
    case 101: code = 230, a = 2 * h; break;
    case 102: code = 231, a = h + h / 2; break;
    case 103: code = 232, a = 2 * h; break;
    case 104: code = 233, a = h + h / 2; break;
    case 133: code = 234, a = 2 * h; break;
    case 134: code = 235, a = h + h / 2; break;
    case 135: code = 236, a = 2 * h; break;
    case 136: code = 237, a = h + h / 2; break;
    case 137: code = 238, a = 2 * h; break;
    case 138: code = 239, a = h + h / 2; break;
    default: break;
    }
    const TColor color = NoteMarkColor(I);
    // The chain goes from mark to note to the note's owner. When that is a grace group the font is
    // 14 instead of 18, the same pair of sizes PaintNote uses for small and normal heads.
    const TCvItem* owner = OwnerItem(mark);
    const TCvItem* group = owner ? OwnerItem(*owner) : nullptr;
    I.SetFont(I.SymbolFace(mark.GetU8(MarkBlock::FontIndex)), I.F(group && group->Kind() == ikGraceGroup ? 14 : 18),
              color);
    I.Glyph(I.R.Left, I.R.Top + a, code, I.C.TextQuality);
    // Bits 2 and 3 hold the bracket type, 0 to 3, where 0 means none. Flags of 0x08 give type 2.
    const int brackets = (mark.GetU8(MarkBlock::Flags) & 0x0C) >> 2;
    if (brackets) {
        const int y = I.R.Top + a - I.PageU(6) - I.PageU(1);
        PageDraw::DrawParentheses(I.C, brackets, I.R.Left - I.PageU(3), y, I.R.Right, y);
    }
    I.CornerMarks();
}

// Serves several kinds of mark with one glyph each. Kinds other than glissando and fall get '^'.
void PaintNoteSideMark(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    I.R = PageDraw::ElementRect(I.C, I.E.Box);
    MoveWhole(I);
    I.SetFont(I.SymbolFace(mark.GetU8(MarkBlock::FontIndex)), I.F(18), NoteMarkColor(I));
    const int value = mark.GetU8(MarkBlock::Value);
    int code = '^';
    // The two conditions work as an exclusive or: '[' is chosen when just one of them holds. Value
    // 1 with bit 0 clear gives '[', while value 1 with the bit set gives 'Z'.
    if (mark.Kind() == ikGlissando)
        code = (value != 0) != ((mark.GetU8(MarkBlock::Flags) & 0x01) != 0) ? '[' : 'Z';
    else if (mark.Kind() == ikFall)
        code = value == 0 ? '\\' : ']';
    I.Glyph(I.R.Left, I.R.Top + I.U(6), code, I.C.TextQuality);
    I.CornerMarks();
}

// I.R serves as two end points rather than a box: Top is the height of the bar's left end and
// Bottom that of its right end. The number stands at a gap in the middle, and both bar halves and
// the number take their heights from one slope.
void PaintTuplet(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    TRect& r = I.R;
    r = PageDraw::ElementRect(I.C, I.E.Box2);
    MoveWhole(I);
    // Mode 3 moves the right end alone, which tilts the bar.
    if (I.Mode() == 3) r.Bottom += I.Drag().Y;
    // A bar of no width would divide by zero in the slope.
    if (r.Left == r.Right) return;
    const int w = I.U(1), O = I.U(2), N = I.U(4);
    const TColor color = I.Colour(MarkColor(mark), mark.GetU8(MarkBlock::VoiceKey), ctAll);
    const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
    // Rise per pixel, positive when the right end is higher, so the bar at offset g from L lies at
    // T - g * s. With L = 0, R = 100, T = 20 and B = 10, s is 0.1 and the bar is at 16 for g = 40.
    const double s = static_cast<double>(T - B) / (R - L);
    const std::string number = std::to_string(mark.GetU8(MarkBlock::Value));
    I.SetFont(I.Score.TextFont, I.F(7), color);
    // The gap is as wide as the number plus I.U(2), so the font must be set before this
    // measurement. A gap of 20 in a bar of 100 gives g1 = 40 and g2 = 60.
    const int S = I.Canvas.TextWidth(number) + O;
    const int half = (R - L) / 2, g1 = half - S / 2, g2 = half + S / 2;
    // The last term carries the slope on by N pixels, which puts the top of the text N above the
    // bar's height at g1 + N. In the example with N = 4 that term is -40 / -100, cut to 0, and the
    // top is 20 - 4 - 4 = 12.
    I.Canvas.TextOut(L + g1 + w, T - N - Nearest(g1 * s) - (B - T) * N / (L - R), number);
    const int flags = mark.GetU8(MarkBlock::Flags);
    // Bit 0x20 leaves the number without a bar. Bit 0x10 turns the hooks upwards.
    if (!(flags & 0x20)) {
        const int hook = (flags & 0x10) ? -N : N;
        const TPoint first[3] = {{L, T + hook}, {L, T}, {L + g1, T - Nearest(g1 * s)}};
        const TPoint second[3] = {{R, B + hook}, {R, B}, {L + g2, T - Nearest(g2 * s)}};
        if (I.C.Graphics) {
            const bool antialias = I.Canvas.Antialias();
            I.Canvas.SetAntialias(true);
            I.Canvas.SetPen(TPen{color, w, psSolid, pmCopy});
            I.Canvas.Polyline({first[0], first[1], first[2]});
            I.Canvas.Polyline({second[0], second[1], second[2]});
            I.Canvas.SetAntialias(antialias);
        } else {
            // Each half a filled band u(1) thick along its hook and its bar.
            const int t = I.U(1);
            I.Canvas.SetPen(TPen{color, 1, psClear, pmCopy});
            I.Canvas.SetBrush(TBrush{color, bsSolid});
            for (const TPoint* half : {first, second}) {
                // The band's thickness goes inwards from each hook: to the right for the first
                // half, to the left for the second.
                const int dx = half[2].X < half[1].X ? -t : t;
                I.Canvas.Polygon({half[0],
                                  half[1],
                                  half[2],
                                  {half[2].X, half[2].Y + t},
                                  {half[1].X + dx, half[1].Y + t},
                                  {half[0].X + dx, half[0].Y}});
            }
        }
    }
    // The grip marks the right end, the one mode 3 moves. The corner marks go round Box, not Box2,
    // so the drag has to be applied to it separately.
    if (I.Selected()) {
        PageDraw::DrawGripMark(I.C, {R - I.PageU(3), B});
        TRect box = PageDraw::ElementRect(I.C, I.E.Box);
        if (I.Mode() == 1) PageDraw::ApplyDrag(box, 1, I.Drag());
        PageDraw::DrawCornerMarks(I.C, box);
    }
}

// One dot with the same reach around its point as those of PaintDots, but its colour comes from
// the mark itself and not from the owner.
void PaintStaccato(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    I.R = StaffRelativeRect(I, I.E.Box);
    MoveWhole(I);
    const int x = I.R.Left + I.PageU(2), y = (I.R.Top + I.R.Bottom) / 2, w = I.U(1), O = I.U(2);
    I.Solid(I.Colour(MarkColor(mark), mark.GetU8(MarkBlock::VoiceKey), ctVoice | ctPart | ctPiece));
    I.Canvas.Ellipse(x - w, y - w, x + O, y + O);
    I.CornerMarks();
}

void PaintTenuto(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    I.R = StaffRelativeRect(I, I.E.Box);
    MoveWhole(I);
    const int w = I.U(1);
    // The bar is the box drawn in by w on all four sides: with w = 1, a box of 12 by 6 gives a bar
    // of 10 by 4.
    I.Fill(Rect(I.R.Left + w, I.R.Top + w, I.R.Right - w, I.R.Bottom - w),
           I.Colour(MarkColor(mark), mark.GetU8(MarkBlock::VoiceKey), ctVoice | ctPart | ctPiece));
    I.CornerMarks();
}

void PaintTremolo(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    I.R = PageDraw::ElementRect(I.C, I.E.Box);
    MoveWhole(I);
    const TColor color = I.RowStaffColour(MarkColor(mark), mark.GetU8(MarkBlock::VoiceKey), ctAll);
    I.Canvas.SetPen(TPen{color, I.U(2), psSolid, pmCopy});
    int y = I.R.Top + I.U(1);
    const int h = I.U(0.5), G = I.U(3);
    // Strokes rise by G from left to right and follow each other G apart. With y starting at 102
    // and G = 6, the first runs from 108 up to 102 and the second from 114 up to 108. A Length of
    // 0 or less draws none.
    for (int n = mark.GetI16(MarkBlock::Length); n > 0; --n, y += G) {
        I.Canvas.MoveTo(I.R.Left + h, y + G);
        I.Canvas.LineTo(I.R.Right - h, y);
    }
    I.CornerMarks();
}

} // namespace CvPaint
