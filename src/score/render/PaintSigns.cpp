// Accolades, clefs, key signatures and time signatures.

#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Mark.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/ItemPaint.h"
#include "score/render/Nearest.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

#include <string>

using CvRender::Nearest;

namespace CvPaint {

namespace {

// Steps count from C = 0 to B = 6, in the order a key adds its flats. FlatY lists its heights in
// this order, so the same j must index both.
constexpr int FlatSteps[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
// The same seven steps in reverse, matched by index with SharpY.
constexpr int SharpSteps[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B

int VoiceKeyOf(const TCvItem& Mark) { return Mark.GetU8(MarkBlock::VoiceKey); }

bool RowShown(const TItemPaint& I) { return I.E.Row && (I.E.Row->Flags & lrShown); }

// Heights of the j-th sharp and flat of a key below y0, d apart.
int SharpY(int j, int Y0, int D)
{
    // In order F C G D A E B, with y growing downwards. For D = 10 the offsets are 0, 15, -5, 10,
    // 25, 5 and 20. j must be 0 to 6, as it is not checked.
    const int dy[7] = {0, D + D / 2, -(D / 2), D, 2 * D + D / 2, D / 2, 2 * D};
    return Y0 + dy[j];
}

// Heights in the order of FlatSteps, from the same Y0 as SharpY. For D = 10 the first flat is 20
// below Y0 and the second 5 below. j must be 0 to 6.
int FlatY(int j, int Y0, int D)
{
    const int dy[7] = {2 * D, D / 2, 2 * D + D / 2, D, 3 * D, D + D / 2, 3 * D + D / 2};
    return Y0 + dy[j];
}

// An entry packs the octave in its top four bits, the step in the next four and the accidental in
// the low byte. Octave 6 with step 3 gives p = 10 and so exactly Y0, the height SharpY has for F.
// Octave 5 with step 6 gives p = 6 and Y0 + 2 * D, which is FlatY's height for B.
int CustomY(uint16_t Entry, int Y0, int D)
{
    const int p = (((Entry >> 12) & 0x0F) - 5) * 7 + ((Entry >> 8) & 0x0F);
    return Y0 + 5 * D - (p * D) / 2;
}

// Gives the glyph for the low byte of a custom key entry. 0 means that no sign is to be drawn,
// both for entry 0 and for values out of range.
int AccidentalCode(int Accidental)
{
    static constexpr int Codes[6] = {0, '@', 'A', 'B', 'C', 'D'};
    return Accidental >= 1 && Accidental <= 5 ? Codes[Accidental] : 0;
}

// The first clef of the row's staff in the measure being drawn.
const TCvCalcItem* FirstClef(const TItemPaint& I)
{
    const TCvStaff* staff = I.RowStaff();
    const TCvPart* part = I.RowPart();
    const TCvMeasureLayout* m = I.C.Measure;
    // Part and staff indexes are checked against the measure's own lists before use, so the caller
    // gets null rather than a read past the end.
    if (!staff || !part || !m || part->Index < 0 || part->Index >= static_cast<int>(m->Parts.size())) return nullptr;
    const auto& staves = m->Parts[part->Index].Staves;
    if (staff->Index < 0 || staff->Index >= static_cast<int>(staves.size()) || staves[staff->Index].Clefs.empty())
        return nullptr;
    return staves[staff->Index].Clefs.front();
}

} // namespace

// Rows with flag bit 0 get no accolade, corner marks or grip.
void PaintAccolade(TItemPaint& I)
{
    if (I.E.RowFlags & 0x01) return;
    TRect& r = I.R;
    r = PageDraw::ElementRect(I.C, I.E.Box);
    if (I.Mode() == 1)
        PageDraw::ApplyDrag(r, 1, I.Drag());
    else if (I.Mode() == 3)
        r.Bottom += I.Drag().Y;
    const TCvStaff* staff = I.RowStaff();
    // A scale of 0, or no staff at all, counts as 100 percent.
    PageDraw::DrawAccolade(I.C, *I.Item, r, staff && staff->Scale() ? staff->Scale() : 100);
    if (I.Selected()) {
        PageDraw::DrawCornerMarks(I.C, r);
        PageDraw::DrawGripMark(I.C, {(r.Left + r.Right) / 2, r.Bottom});
    }
}

// The stored value selects a font glyph, the letters of a tablature sign or a figure made of
// filled rectangles. The vertical offsets start from the top of the box, or from its middle for
// the letters.
void PaintClef(TItemPaint& I)
{
    if (!RowShown(I)) return;
    const TCvItem& clef = *I.Item;
    PageDrawContext& C = I.C;
    TCanvas& canvas = I.Canvas;
    C.PixelLineSpace = I.E.Row->PaintedLineSpace;
    const TColor color = I.Colour(MarkColor(clef), VoiceKeyOf(clef), ctStaff | ctPart | ctPiece);
    const int code = clef.GetU8(MarkBlock::Value);
    // The symbol font is needed for glyph clefs only. Code 13 sets a text font of its own, and 14
    // and 15 use no text.
    if (code < 13) I.SetFont(I.SymbolFace(clef.GetU8(MarkBlock::FontIndex)), I.F(18), color);
    canvas.SetBrushStyle(code < 14 ? bsClear : bsSolid);
    TRect& r = I.R;
    r = PageDraw::ElementRect(C, I.E.Box);
    if (I.Mode() == 1) {
        // A clef is dragged sideways only, so its height on the staff cannot change this way.
        const int dx = I.Drag().X;
        r.Left += dx, r.Right += dx;
    }
    const int L = r.Left, T = r.Top, B = r.Bottom, mid = (T + B) / 2;
    const int d = C.PixelLineSpace, c6 = I.U(6), c8 = I.U(8);
    const uint8_t q = C.TextQualityLow;
    // The octave figure: italic through the canvas, upright through the glyph routine.
    auto octave = [&](int X, int Y, bool Glyph) {
        // The font is saved because the figure needs another face and size. It comes back with its
        // style cleared, so the italic does not carry over.
        const TFont previous = canvas.Font();
        I.SetFont(I.Score.TextFont, I.F(8), color, fsItalic);
        if (Glyph)
            PageDraw::DrawGlyphText(C, X, Y, "8", fqAntialiased);
        else
            canvas.TextOut(X, Y, "8");
        TFont font = previous;
        font.Style = 0;
        canvas.SetFont(font);
    };
    switch (code) {
    case 1:
    case 4:
    case 5:
        // Codes 1, 4 and 5 share this glyph at the same height. 4 adds an 8 at the top and 5 adds
        // one at the foot.
        I.Glyph(L, T + 4 * d + 2 * c6, '"', q);
        if (code == 4)
            octave(L + c6 + c8, T, false);
        else if (code == 5)
            octave(L + c6 + c8, T + 3 * c6 + 2 * c8, false);
        break;
    case 2:
    case 6:
    case 7:
        // Codes 2, 6 and 7 share this glyph, and only 6 gets the figure.
        I.Glyph(L, T + c6, '#', q);
        if (code == 6) octave(L + c6 + c8, T + 2 * c6 + 2 * c8, true);
        break;
    case 3:
    case 8:
    case 9:
    case 10:
    // These five codes are drawn alike, at the same offset from the top of the box.
    case 11: I.Glyph(L, T + 2 * d, '$', q); break;
    // The glyph of code 1 drawn twice, I.U(6) apart.
    case 12: {
        const int y = T + 2 * c6 + 4 * d;
        I.Glyph(L, y, '"', q);
        I.Glyph(L + c6, y, '"', q);
        break;
    }
    case 13: {
        const bool print = C.Window->FStyle == wsPrint;
        int size;
        // At 100 percent the size is rounded; with ScaleZoom at 10000 it is 9. At other
        // percentages the screen size is cut down instead, so 50 percent gives 4.5 and then 4. The
        // 64-bit product keeps the three factors from overflowing.
        if (I.P == 100)
            size = print ? 9 : Nearest(static_cast<double>(C.ScaleZoom) * 9 / 10000);
        else
            size = print ? Nearest(I.P * 9 / 100.0)
                         : static_cast<int>(static_cast<int64_t>(C.ScaleZoom) * I.P * 9 / 1000000);
        I.SetFont(I.Score.TextFont, size, color, fsBold);
        const int w = I.U(1), a3 = I.U(3), a7 = I.U(7), a8 = I.U(8);
        canvas.TextOut(L + a3, mid - 2 * a8 - w, "T");
        canvas.TextOut(L + a3, mid - a7, "A");
        canvas.TextOut(L + a3, mid + a3, "B");
        canvas.SetFontStyle(0);
        break;
    }
    case 14: {
        // The sides are at least one pixel thick, so the frame does not lose them at small scales.
        const int s = std::max(I.PageU(1), 1), b2 = I.U(2), b3 = I.U(3), b4 = I.U(4);
        I.Fill(Rect(L, T + b2, L + d, T + b4), color);
        I.Fill(Rect(L, T + b2, L + s, B - s), color);
        I.Fill(Rect(L, B - b3, L + d, B - s), color);
        I.Fill(Rect(L + d - s, T + b2, L + d, B - s), color);
        break;
    }
    // Two upright bars, set at the left and right edges of a figure one line space wide.
    case 15: {
        const int b2 = I.U(2);
        I.Fill(Rect(L, T + d, L + b2, B - d), color);
        I.Fill(Rect(L + d - b2, T + d, L + d, B - d), color);
        break;
    }
    default: break;
    }
    I.CornerMarks();
}

// Draws either the key's own signs or, when the placement refers to an earlier key, the naturals
// that cancel it. Key codes 1 to 7 are sharps, 11 to 17 flats with 10 added, and 20 is a custom
// key read from the table.
void PaintKeySignature(TItemPaint& I)
{
    if (!RowShown(I)) return;
    // Under clefs 14 and 15 no key signature is drawn.
    if (const TCvCalcItem* clef = FirstClef(I))
        if (clef->Item && (clef->Item->GetU8(MarkBlock::Value) == 14 || clef->Item->GetU8(MarkBlock::Value) == 15))
            return;
    // The table and ReplacedKey belong to TCvMark, so an item of another class cannot be drawn
    // here.
    const auto* key = dynamic_cast<const TCvMark*>(I.Item);
    if (!key) return;
    PageDrawContext& C = I.C;
    C.PixelLineSpace = I.E.Row->PaintedLineSpace;
    TRect& r = I.R;
    r = PageDraw::ElementRect(C, I.E.Box);
    if (I.Mode() == 1) {
        const int dx = I.Drag().X;
        r.Left += dx, r.Right += dx;
    }
    const TColor color = I.RowStaffColour(MarkColor(*key), VoiceKeyOf(*key), ctStaff | ctPart | ctPiece);
    I.SetFont(I.SymbolFace(key->GetU8(MarkBlock::FontIndex)), I.F(18), color);
    // y0 is the zero height that SharpY, FlatY and CustomY measure from.
    const int s5 = I.U(5), y0 = r.Top + I.U(7) + I.U(8), d = C.PixelLineSpace;
    const uint8_t q = C.TextQuality;
    const int L = r.Left;
    const int k = key->GetU8(MarkBlock::Value);
    const auto& table = key->Table();

    if (I.E.Refs.empty() || !I.E.Refs.front() || !I.E.Refs.front()->Item) {
        // The key's own signs; a key of code 0 puts naturals where the key it
        // replaces had its signs.
        const int shown = k == 0 ? key->ReplacedKey : k;
        // With sign at 0, the loops use their own sharp or flat. For code 0 every sign becomes a
        // natural, so a ReplacedKey of 3 puts naturals at the F, C and G heights.
        const int sign = k == 0 ? 'D' : 0;
        if (shown == 20 && k == 20) {
            // The column comes from the index, so an entry without a sign leaves its place empty.
            for (size_t i = 0; i < TCvMark::KeyTableWords && i < table.size(); ++i)
                if (const int code = AccidentalCode(table[i] & 0xFF))
                    I.Glyph(L + static_cast<int>(i) * s5, CustomY(table[i], y0, d), code, q);
        } else if (shown >= 1 && shown <= 7) {
            for (int j = 0; j < shown; ++j) I.Glyph(L + j * s5, SharpY(j, y0, d), sign ? sign : 'B', q);
        } else if (shown >= 11 && shown <= 17) {
            // Code 13 draws 13 - 10 = 3 flats.
            for (int j = 0; j < shown - 10; ++j) I.Glyph(L + j * s5, FlatY(j, y0, d), sign ? sign : '@', q);
        }
    } else {
        // Naturals, side by side, for the steps the cancelled key altered and
        // this one does not.
        const auto* old = dynamic_cast<const TCvMark*>(I.E.Refs.front()->Item);
        const int o = old ? old->GetU8(MarkBlock::Value) : 0;
        int x = L;
        auto natural = [&](int Step, int Y) {
            // A step the new key alters too needs no natural. x moves on only after a glyph, so
            // skipped steps leave no gap.
            if (CvEditor::KeyAltersStep(Step, k, table)) return;
            I.Glyph(x, Y, 'D', q);
            x += s5;
        };
        if (o == 20 && old) {
            const auto& t = old->Table();
            for (size_t i = 0; i < TCvMark::KeyTableWords && i < t.size(); ++i) {
                const int a = t[i] & 0xFF;
                // Accidentals 0 and 5, none and natural, leave nothing to cancel.
                if (a != 0 && a != 5) natural((t[i] >> 8) & 0x0F, CustomY(t[i], y0, d));
            }
        } else if (o >= 10) {
            for (int j = 0; j < 7 && (j == 0 || o > 10 + j); ++j) natural(FlatSteps[j], FlatY(j, y0, d));
        } else {
            // The first step is tried whatever o is, and step j after it while o exceeds j. For o
            // = 3 that means F, C and G; if the new key alters F, the naturals for C and G stand
            // at L and L + s5.
            for (int j = 0; j < 7 && (j == 0 || o > j); ++j) natural(SharpSteps[j], SharpY(j, y0, d));
        }
    }
    I.CornerMarks();
}

void PaintTimeSignature(TItemPaint& I)
{
    if (!RowShown(I)) return;
    const auto* mark = dynamic_cast<const TCvMark*>(I.Item);
    if (!mark) return;
    PageDrawContext& C = I.C;
    C.PixelLineSpace = I.E.Row->PaintedLineSpace;
    TRect& r = I.R;
    r = PageDraw::ElementRect(C, I.E.Box);
    if (I.Mode() == 1) PageDraw::ApplyDrag(r, 1, I.Drag());
    const TColor color = I.Colour(MarkColor(*mark), VoiceKeyOf(*mark), ctPart | ctPiece);
    I.Canvas.SetFontColor(color);
    I.Canvas.SetBrushStyle(bsClear);
    // The high byte is the upper number and the low byte the lower one: 4 * 256 + 4 = 1028 is 4/4,
    // 516 is 2/4 and 514 is 2/2.
    const int value = mark->GetU16(MarkBlock::Length);
    const int display = mark->GetU8(MarkBlock::Flags);
    const int mid = (r.Top + r.Bottom) / 2;
    // The symbol forms apply only to these metres: display 1 to 4/4, and display 2 to 4/4, 2/4 and
    // 2/2. Other combinations are written as numbers.
    if ((value == 1028 && display == 1) || ((value == 1028 || value == 516 || value == 514) && display == 2)) {
        I.SetFont(I.SymbolFace(mark->GetU8(MarkBlock::FontIndex)), I.F(18), color);
        I.Glyph(r.Left, mid, display == 1 ? '\'' : '(', C.TextQuality);
    } else {
        // The mark's text, if it has one, is used as the font name for the figures.
        I.SetFont(mark->Text().empty() ? I.Score.TextFont : mark->Text(), I.F(10), color, fsBold);
        const int s = I.U(2);
        const int hA = I.Canvas.TextHeight("A");
        const std::string numerator = std::to_string(value >> 8), denominator = std::to_string(value & 0xFF);
        // The numbers are centred separately, so 12 over 8 lines up in the middle. Their text
        // boxes overlap round mid: with mid = 100, s = 4 and hA = 20, the upper starts at 84 and
        // the lower at 96.
        I.Canvas.TextOut((r.Left + r.Right - I.Canvas.TextWidth(numerator)) / 2, mid + s - hA, numerator);
        I.Canvas.TextOut((r.Left + r.Right - I.Canvas.TextWidth(denominator)) / 2, mid - s, denominator);
        I.Canvas.SetFontStyle(0);
    }
    I.Canvas.SetBrushStyle(bsSolid);
    I.CornerMarks();
}

} // namespace CvPaint
