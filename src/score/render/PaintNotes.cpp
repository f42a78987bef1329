// Noteheads (or fret numbers) and rests.

#include "platform/SymbolFont.h"
#include "score/layout/PlacedItems.h"
#include "score/model/Drums.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/ItemPaint.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

#include <string>

namespace CvPaint {

namespace {

// Picks the symbol-font character for an ordinary head. On this scale 512 is a whole note and 256
// a half, so 128 and the shorter values share the default '5'.
int HeadCode(int Length)
{
    if (Length >= 1024) return ')'; // breve and long
    switch (Length) {
    case 512: return '*';
    case 256: return '4';
    default: return '5';
    }
}

// Looks at the direct owner only. PaintNote uses the answer to choose the smaller font sizes.
bool InGraceGroup(const TCvItem& Note)
{
    const TCvItem* owner = Note.Owner() ? Note.Owner()->AsItem() : nullptr;
    return owner && owner->Kind() == ikGraceGroup;
}

// Type 0 means no brackets, so callers can pass the two stored bits without testing them first.
void Brackets(TItemPaint& I, int Type, int X1, int Y1, int X2, int Y2)
{
    if (Type != 0) PageDraw::DrawParentheses(I.C, Type, X1, Y1, X2, Y2);
}

// Draws the fret number in place of a head, and a ring round it for long notes if the staff shows
// durations. It works on I.R itself, so the shift of Left below also reaches the brackets and
// corner marks that PaintNote draws afterwards.
void TablatureNote(TItemPaint& I, const TCvItem& n, TColor Color, bool Grace)
{
    TRect& r = I.R;
    I.SetFont(I.Score.TextFont, I.F(Grace ? 5 : 7), Color);
    // The number interrupts the staff lines behind it.
    I.Fill(r, I.Score.Page()->Color());
    // A clear brush keeps the text background unfilled, and keeps the ring below from painting
    // over the number.
    I.Canvas.SetBrushStyle(bsClear);
    if (!Grace) r.Left += 1;
    const int fret = n.GetU8(NoteBlock::Fret);
    // The fret is stored one higher than it is shown: 0 prints "N", 1 prints "0" and 13 prints
    // "12".
    I.Canvas.TextOut(r.Left, r.Top - I.PageU(1), fret == 0 ? "N" : std::to_string(fret - 1));
    const TCvStaff* staff = I.RowStaff();
    if (n.GetU16(NoteBlock::Length) > 128 && staff && staff->ShowDuration()) {
        // e widens the ring on both sides until it is as wide as the box is high. For a box 8 wide
        // and 14 high, e is 3 and the ring spans Left - 3 to Left + 11, before the small margins
        // are added.
        const int h = r.Bottom - r.Top, e = (h - (r.Right - r.Left)) / 2;
        I.Canvas.SetPen(TPen{Color, I.PageU(0.5), psSolid, pmCopy});
        I.Canvas.Ellipse(r.Left - e - I.PageU(1), r.Top - I.PageU(1), r.Left - e + h + I.PageU(2),
                         r.Bottom + I.PageU(2));
    }
}

// Draws a head with the note's letter in it. The ellipse needs C.Graphics; without it the letter
// stands alone in the note's colour.
void LetteredHead(TItemPaint& I, const TCvItem& n, TColor Color, bool Small)
{
    const TRect& r = I.R;
    const int length = n.GetU16(NoteBlock::Length);
    I.SetFont(I.Score.TextFont, I.F(Small ? 4 : 5), Color, fsBold);
    if (I.C.Graphics) {
        const int u05 = I.PageU(0.5), u1 = I.PageU(1);
        TRect box = Small ? Rect(r.Left, r.Top + u1, r.Right - u05, r.Bottom - u1)
                          : Rect(r.Left, r.Top, r.Right - u05, r.Bottom);
        const bool antialias = I.Canvas.Antialias();
        I.Canvas.SetAntialias(true);
        // Lengths of 256 and more get an outline with the letter in the note's colour. Shorter
        // ones get a filled ellipse, so the letter has to turn white to be seen on it.
        if (length >= 256) {
            if (length < 512) box.Left += 1;
            I.Canvas.SetPen(TPen{Color, u05, psSolid, pmCopy});
            I.Canvas.SetBrushStyle(bsClear);
            I.Canvas.Ellipse(box);
        } else {
            I.Canvas.SetPen(TPen{Color, 1, psClear, pmCopy});
            I.Canvas.SetBrush(TBrush{Color, bsSolid});
            I.Canvas.Ellipse(box.Left, box.Top - 1, box.Right, box.Bottom + 1);
            I.Canvas.SetFontColor(clWhite);
        }
        I.Canvas.SetAntialias(antialias);
    }
    // Set again for both paths, since the filled ellipse leaves a solid brush that would show
    // behind the letter.
    I.Canvas.SetBrushStyle(bsClear);
    const std::string& names = I.Score.NoteNames;
    // The low four bits of Pitch are the step, used as an index into the letters. A step beyond
    // the end of the string takes the first letter.
    const size_t step = n.GetU8(NoteBlock::Pitch) & 0x0F;
    // With no letters to choose from, the head drawn above is left blank.
    if (names.empty()) return;
    const std::string letter(1, names[step < names.size() ? step : 0]);
    const int width = I.Canvas.TextWidth(letter);
    // The height is measured on "A" whatever the letter, so that all letters sit at the same level
    // in their heads.
    const int height = I.Canvas.TextHeight("A");
    I.Canvas.TextOut((r.Left + r.Right - width) / 2, (r.Top + r.Bottom - height + I.PageU(1)) / 2, letter);
}

} // namespace

// Places the head, settles its colour, then picks one way of drawing it: fret number, polygon,
// lettered ellipse or font glyph. Brackets and corner marks follow for all of them and are placed
// from I.R as the chosen branch left it.
void PaintNote(TItemPaint& I)
{
    const TCvItem& n = *I.Item;
    PageDrawContext& C = I.C;
    // The row's line space goes into the shared context, from which d is read below. Without a row
    // the value already there stays in force.
    if (I.E.Row) C.PixelLineSpace = I.E.Row->PaintedLineSpace;
    TRect& r = I.R;
    r = PageDraw::ElementRect(C, I.E.Box);
    if (I.Mode() == 1) PageDraw::ApplyDrag(r, 1, I.Drag());
    // On tablature the highest string number is on the top line. With six lines, string number 5
    // gives position 0 and string number 0 gives position 10.
    const TCvStaff* staff = I.RowStaff();
    // A fret number stands on its string: half tablature spaces from the top line.
    const int position = staff && staff->Tablature() ? 2 * (staff->LineCount() - n.GetU8(NoteBlock::StringNumber) - 1)
                                                     : StaffPosition(n);
    const int c = I.StaffCorrection(position);
    r.Top += c, r.Bottom += c;

    const TColor own = static_cast<TColor>(n.GetU32(NoteBlock::Color));
    TColor color;
    // A sounding note is drawn red, without passing through I.Colour. One that is red already
    // turns maroon, so the change can still be seen.
    if (C.Window->FPlay.FPlaying && (n.State() & isPlayLit))
        color = own == clRed ? clMaroon : clRed;
    else
        color = I.Colour(own, n.GetU8(NoteBlock::VoiceKey), ctAll);
    const bool grace = InGraceGroup(n);
    // Small size comes from a grace group or from the note's own flag. Fret numbers are passed
    // grace alone, so the flag does not shrink them.
    const bool small = grace || (n.GetU8(NoteBlock::Flags) & nfSmall);
    const int style = n.GetU8(NoteBlock::HeadStyle);
    const int length = n.GetU16(NoteBlock::Length);
    const int d = C.PixelLineSpace;

    // Tablature is tested first, so the head style has no effect there.
    if (staff && staff->Tablature()) {
        TablatureNote(I, n, color, grace);
    } else if (style == 2) {
        I.Canvas.SetPen(TPen{color, 1, psClear, pmCopy});
        I.Canvas.SetBrush(TBrush{color, bsSolid});
        // A slanted block: its right side stands half a line space higher than its left.
        I.Canvas.Polygon({{r.Left, r.Bottom}, {r.Left, r.Top + d / 2}, {r.Right, r.Top}, {r.Right, r.Bottom - d / 2}});
    } else if (style == 4) {
        const int u2 = I.PageU(2);
        const std::vector<TPoint> slash{
            {r.Left, r.Bottom}, {r.Right - u2, r.Top}, {r.Right, r.Top}, {r.Left + u2, r.Bottom}};
        const bool antialias = I.Canvas.Antialias();
        I.Canvas.SetAntialias(C.Graphics != nullptr);
        // Lengths up to 128 are filled and longer ones outlined, which tells them apart when the
        // shape is the same.
        if (length <= 128) {
            I.Solid(color);
        } else {
            I.Canvas.SetPen(TPen{color, I.PageU(1), psSolid, pmCopy});
            I.Canvas.SetBrushStyle(bsClear);
        }
        I.Canvas.Polygon(slash);
        I.Canvas.SetAntialias(antialias);
    } else if ((style == 0 || style == 1) && C.Window->FShowNoteNames) {
        LetteredHead(I, n, color, small);
    } else {
        std::string face = I.SymbolFace(n.GetU8(NoteBlock::ScoreByte));
        int size = I.F(small ? 14 : 18);
        int code;
        if (style == 3) {
            code = length > 128 ? 'e' : 'f';
        } else if (style >= 5 && style != 255) {
            if (const TCvDrumInstrument* drum = I.Score.GetDrumInstrument(style - 5)) {
                code = drum->HeadChar() & 0xFF;
                if (!drum->HeadFont.empty()) face = drum->HeadFont;
                // HeadSize is a percentage of the size chosen above: 40 at 75 percent becomes 30.
                size = size * drum->HeadSize() / 100;
            } else {
                // Used when the score has no drum instrument with that index. Face and size stay
                // as they were.
                code = 211;
            }
        } else {
            code = HeadCode(length);
        }
        I.SetFont(face, size, color);
        // This bit holds back the glyph alone; the brackets and corner marks below are still
        // drawn.
        if (!(I.E.RowFlags & 0x01)) {
            const bool down = (n.GetU8(NoteBlock::Flags) & nfStemDown) != 0;
            const std::string text = SymbolFont::SymbolText(code);
            // With the stem down the glyph starts at the left edge of the box. Otherwise it ends
            // at the right edge, whatever its width, so the font has to be set before the text is
            // measured.
            const int x = down ? r.Left : r.Right - I.Canvas.TextWidth(text);
            PageDraw::DrawGlyphText(C, x, r.Top + I.U(3), text, C.TextQualityLow);
        }
    }
    // The bracket type is kept in bits 2 and 3 of the Beam byte.
    Brackets(I, (n.GetU8(NoteBlock::Beam) & 0x0C) >> 2, r.Left - I.PageU(4), r.Top - I.PageU(4), r.Right + I.PageU(1),
             r.Top - I.PageU(4));
    I.CornerMarks();
}

// Draws the two longest rests as filled blocks and the others as font glyphs. Rows that are not
// shown are skipped entirely, corner marks included.
void PaintRest(TItemPaint& I)
{
    const TCvLayoutRow* row = I.E.Row;
    if (!row || !(row->Flags & lrShown)) return;
    const TCvItem& rest = *I.Item;
    PageDrawContext& C = I.C;
    const TColor color =
        I.Colour(static_cast<TColor>(rest.GetU32(PauseBlock::Color)), rest.GetU8(PauseBlock::VoiceKey), ctAll);
    C.PixelLineSpace = row->PaintedLineSpace;
    TRect& r = I.R;
    r = PageDraw::ElementRect(C, I.E.Box);
    if (I.Mode() == 1) {
        // A drag moves a rest up or down only; the sideways part is ignored.
        const int dy = I.Drag().Y;
        r.Top += dy, r.Bottom += dy;
    }
    const int flags = rest.GetU8(PauseBlock::Flags);
    // With bit 0x80 set the rest has no sign or brackets, but it still gets the call for corner
    // marks.
    if (!(flags & 0x80)) {
        const int length = rest.GetI16(PauseBlock::Length);
        const int brackets = (flags & 0x0C) >> 2;
        const int u1 = I.PageU(1), u3 = I.PageU(3), u4 = I.PageU(4);
        I.Canvas.SetFontColor(color);
        // A rest that fills its measure is the whole rest, whatever the metre.
        const bool hangs = length == 512 || (I.E.Layout && CvPlaced::MeasureRest(*I.E.Layout, rest));
        // Both blocks fill the box in the same way. They differ only in the short line, which is
        // above the block for a hanging rest and below it for a length of 256.
        if (hangs || length == 256) {
            I.Fill(r, color);
            I.Canvas.SetBrushStyle(bsClear);
            Brackets(I, brackets, r.Left - u3, r.Top - u4, r.Right + u1, r.Top - u4);
            if (I.E.RowFlags & 0x02) {
                // A short line stands for the staff line the block hangs from or sits on.
                if (hangs)
                    I.Fill(Rect(r.Left - u3, r.Top - u1, r.Right + u3, r.Top), color);
                else
                    I.Fill(Rect(r.Left - u3, r.Bottom, r.Right + u3, r.Bottom + u1), color);
            }
        } else {
            // 'M' covers 128 and lengths not listed. From there the letters go up by one each time
            // the length halves, to 'R' for 4.
            int code = 'M';
            switch (length) {
            case 4: code = 'R'; break;
            case 8: code = 'Q'; break;
            case 16: code = 'P'; break;
            case 32: code = 'O'; break;
            case 64: code = 'N'; break;
            default: break;
            }
            const int d = C.PixelLineSpace;
            I.SetFont(I.SymbolFace(rest.GetU8(PauseBlock::FontIndex)), I.F(18), color);
            // The glyph is drawn two and a half line spaces below the top of the box: 25 pixels
            // when d is 10.
            I.Glyph(r.Left, r.Top + 2 * d + d / 2, code, C.TextQuality);
            Brackets(I, brackets, r.Left - u3, r.Top, r.Right + u1, r.Top);
        }
    }
    I.CornerMarks();
}

} // namespace CvPaint
