// Marks that label time and form: metronome marks, rhythm-equivalence
// (swing) marks, measure numbers and rehearsal marks. They keep their own
// colour under every data style; numbers come from the measure record.

#include "platform/SymbolFont.h"
#include "platform/Text.h"
#include "score/model/items/Mark.h"
#include "score/model/items/MarkFlags.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/render/ItemPaint.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

#include <string>

namespace CvPaint {

namespace {

// The rectangle from Box, moved as a whole for drag mode 1.
void StartRect(TItemPaint& I)
{
    I.R = PageDraw::ElementRect(I.C, I.E.Box);
    if (I.Mode() == 1) PageDraw::ApplyDrag(I.R, 1, I.Drag());
}

// The mark's own text font, or the score's.
std::string MarkFace(const TItemPaint& I, const TCvMark& Mark)
{
    return Mark.Text().empty() ? I.Score.TextFont : Text::AnsiToUtf8(Mark.Text());
}

// One pair of notes of a rhythm-equivalence mark from X: the triplet figure
// (a quarter and an eighth under a bracket with "3") or two beamed equal
// notes. Returns the right edge of the second note.
struct TEquivalence {
    TItemPaint& I;
    TColor Color;
    int Value;      // note value in ticks, 64 = eighths
    int Y0, A, Top; // stem top, stem length, mark top
    int NoteSize;
    std::string Face; // symbol font

    int Pair(int X, bool Triplet, bool& Flag) const
    {
        TCanvas& canvas = I.Canvas;
        // Filled bars; the brush goes back to clear so that the glyphs keep
        // a transparent background.
        auto bar = [&](const TRect& R) {
            I.Fill(R, Color);
            canvas.SetBrushStyle(bsClear);
        };
        const int u1 = I.PageU(1), u2 = I.PageU(2), u3 = I.PageU(3), u4 = I.PageU(4);
        I.SetFont(Face, NoteSize, Color);
        const std::string head = SymbolFont::SymbolText('5');
        const int c = canvas.TextWidth(head);
        I.Glyph(X, Y0 + A, '5', I.C.TextQuality);
        const int x1 = X + c;
        bar(Rect(x1 - u1, Y0, x1, Y0 + A));
        const int x = X + c + u4;
        I.Glyph(x, Y0 + A, '5', I.C.TextQuality);
        const int x2 = x + c;
        Flag = Triplet && Value == 64;
        if (Flag) I.Glyph(x2 - u1, Y0, '6', I.C.TextQuality);
        bar(Rect(x2 - u1, Y0, x2, Y0 + A));
        const bool shorter = Value < 64;
        if (!Triplet || shorter) bar(Rect(x1, Y0, x2, Y0 + u3));
        if (!Triplet && shorter) bar(Rect(x1, Y0 + u4, x2, Y0 + u3 + u4));
        if (Triplet && shorter) bar(Rect(x2 - I.PageU(6), Y0 + u4, x2, Y0 + u3 + u4));
        if (Triplet) {
            const int yb = Top + u3;
            bar(Rect(x1 - u3, yb, x1 + u1, yb + u1));
            bar(Rect(x1 - u3, yb, x1 - u3 + u1, yb + u2));
            bar(Rect(x2 - u3, yb, x2 + u1, yb + u1));
            bar(Rect(x2, yb, x2 + u1, yb + u2));
            I.SetFont(I.Score.TextFont, I.F(5), Color);
            canvas.TextOut(x1 + u2, Top, "3");
        }
        return x2;
    }
};

} // namespace

void PaintMetronome(TItemPaint& I)
{
    const auto& mark = static_cast<const TCvMark&>(*I.Item);
    const TColor color = MarkColor(mark);
    StartRect(I);
    // A mark in parentheses opens with "(" in the size of its number.
    const bool brackets = mark.GetU8(MarkBlock::Flags) & MarkBlock::TempoBrackets;
    const int n = mark.GetU8(MarkBlock::Value);
    const int code = 42 + n;
    // The note's glyph stands on the middle of its head, 8 above the box's
    // bottom (a whole note's 18; the box's top reaches as high as the stem);
    // the digits and brackets stand on the head's foot, level with the note.
    const int rise = n != 0 ? I.PageU(8) : 2 * I.PageU(8) + I.PageU(2);
    const int baseline = I.R.Bottom - rise * I.P / 100;
    I.SetFont(I.Score.TextFont, I.F(8), color);
    const int textTop = baseline + I.PageU(3) * I.P / 100 - I.Canvas.GetTextMetrics().Ascent;
    int x = I.R.Left;
    if (brackets) {
        I.Canvas.TextOut(x, textTop, "(");
        x += I.Canvas.TextWidth("(");
    }
    I.SetFont(I.SymbolFace(mark.GetU8(MarkBlock::FontIndex)), I.F(18), color);
    I.Glyph(x, baseline, code, I.C.TextQuality);
    const int w = I.Canvas.TextWidth(SymbolFont::SymbolText(code));
    I.SetFont(I.Score.TextFont, I.F(8), color);
    const std::string number = "=" + std::to_string(mark.GetU16(MarkBlock::Length)) + (brackets ? ")" : "");
    I.Canvas.TextOut(x + w + I.PageU(1), textTop, number);
    I.CornerMarks();
}

void PaintSwingMark(TItemPaint& I)
{
    const auto& mark = static_cast<const TCvMark&>(*I.Item);
    const TColor color = MarkColor(mark);
    StartRect(I);
    TCanvas& canvas = I.Canvas;
    canvas.SetPen(TPen{color, I.PageU(1), psSolid, pmCopy});
    const int h = I.F(10);
    const int y0 = I.R.Top + I.PageU(7);
    const TEquivalence pairs{I,
                             color,
                             mark.GetU16(MarkBlock::Length),
                             y0,
                             2 * I.PageU(8) * I.P / 100,
                             I.R.Top,
                             I.F(14),
                             I.SymbolFace(mark.GetU8(MarkBlock::FontIndex))};
    const bool tripletLeft = mark.GetU8(MarkBlock::Value) == 0;
    auto text = [&](int X, int Y, const char* Text) {
        I.SetFont(I.Score.TextFont, h, color);
        canvas.TextOut(X, Y, Text);
        return canvas.TextWidth(Text);
    };
    int x = I.R.Left;
    x += text(x, y0 + I.PageU(4), "(");
    bool flag = false;
    x = pairs.Pair(x, tripletLeft, flag) + I.PageU(4);
    x += text(x, y0 + I.PageU(8), "=");
    x = pairs.Pair(x, !tripletLeft, flag) + I.PageU(2);
    if (flag) x += I.PageU(4);
    text(x, y0 + I.PageU(4), ")");
    I.CornerMarks();
}

void PaintMeasureNumber(TItemPaint& I)
{
    const TCvWindowStyle style = I.C.Window->FStyle;
    if (!I.Score.PrintMeasureNumbers() && (style == wsPreview || style == wsPrint || style == wsExport)) return;
    const auto& mark = static_cast<const TCvMark&>(*I.Item);
    StartRect(I);
    I.SetFont(MarkFace(I, mark), I.F(7), MarkColor(mark));
    const int number = I.C.Measure ? I.C.Measure->Number : 0;
    PageDraw::DrawGlyphText(I.C, I.R.Left, I.R.Top + I.PageU(8) * I.P / 100, std::to_string(number), fqAntialiased);
    I.CornerMarks();
}

void PaintRehearsalMark(TItemPaint& I)
{
    const auto& mark = static_cast<const TCvMark&>(*I.Item);
    const TColor color = MarkColor(mark);
    StartRect(I);
    TRect& r = I.R;
    TCanvas& canvas = I.Canvas;
    I.SetFont(MarkFace(I, mark), I.F(10), color);
    const int flags = mark.GetU8(MarkBlock::Flags);
    const int counter = I.C.Measure ? I.C.Measure->Rehearsal : 0;
    const std::string text = ((flags >> 6) & 3) == 2 ? std::to_string(counter) : CvRoutins::IntToLetters(counter - 1);
    const int w = I.U(1);
    if (const int frame = (flags >> 2) & 3) {
        canvas.SetPen(TPen{color, w, psSolid, pmCopy});
        canvas.SetBrushStyle(bsClear);
        if (frame == 2)
            canvas.Ellipse(r.Left + w, r.Top + w, r.Right - w, r.Bottom - w);
        else
            canvas.Rectangle(r.Left + w, r.Top + w, r.Right - w, r.Bottom - w);
    }
    canvas.TextOut((r.Left + r.Right - canvas.TextWidth(text)) / 2, r.Top + w, text);
    I.CornerMarks();
}

} // namespace CvPaint
