// Marks that shape the form of a piece: jump texts, barline marks with their
// repeat dots, voltas, and user symbols. They keep their own colour under
// every data style.

#include "score/model/items/Mark.h"
#include "score/model/items/MarkFlags.h"
#include "score/model/items/UserSymbol.h"
#include "score/model/LayoutPage.h"
#include "score/model/Score.h"
#include "score/render/ItemPaint.h"
#include "score/render/ItemPainter.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

#include <algorithm>
#include <string>

namespace CvPaint {

// The drag goes into I.R before anything is drawn, so the text and the stored rectangle move
// together. A kind other than ikDaCapo prints as "D.S.".
void PaintJump(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    I.R = PageDraw::ElementRect(I.C, I.E.Box);
    if (I.Mode() == 1) PageDraw::ApplyDrag(I.R, 1, I.Drag());
    I.SetFont(I.Score.TextFont, I.F(8), MarkColor(mark), fsItalic);
    I.Canvas.TextOut(I.R.Left, I.R.Top, mark.Kind() == ikDaCapo ? "D.C." : "D.S.");
    // Clears the italic so that it does not carry over to later text on the canvas.
    I.Canvas.SetFontStyle(0);
    I.CornerMarks();
}

// Begin repeats and double bars are measured rightwards from the box's left edge, end repeats and
// final bars leftwards from its right edge, so the outer bar stays flush with that edge.
void PaintBarlineMark(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    const int kind = mark.Kind();
    const TColor color = MarkColor(mark);
    TRect& r = I.R;
    r = PageDraw::ElementRect(I.C, I.E.Box);
    if (I.Mode() == 1) {
        // The vertical part of the drag is dropped. Since r refers to I.R, the bars and dots
        // worked out below follow the sideways shift.
        const int dx = I.Drag().X;
        r.Left += dx, r.Right += dx;
    }
    TCanvas& canvas = I.Canvas;
    canvas.SetBrush(TBrush{color, bsSolid});
    // The pen matters for the repeat dots, which Ellipse outlines; FillRect paints with the brush
    // alone.
    if (kind == ikBeginRepeat || kind == ikEndRepeat) canvas.SetPenColor(color);
    canvas.SetPenWidth(1);
    // U(1) can round to 0 at a small scale, and a thin bar of zero width would not show.
    const int w = std::max(I.U(1), 1), u2 = I.U(2), u3 = I.U(3), u4 = I.U(4);
    const int top = r.Top, bottom = r.Bottom + (I.E.Row ? I.E.Row->PaintedOffset : 0);
    const int L = r.Left, R = r.Right;
    auto bar = [&](int Left, int Right) { canvas.FillRect(Rect(Left, top, Right, bottom)); };
    switch (kind) {
    case ikBeginRepeat: bar(L, L + u2), bar(L + u4, L + u4 + w); break;
    // With w = 1, u2 = 2, u4 = 4 and R = 100 the thick bar fills 98 to 100 and the thin one 95 to
    // 96.
    case ikEndRepeat: bar(R - u2, R), bar(R - u4 - w, R - u4); break;
    case ikDoubleBar: bar(L, L + w), bar(L + u3, L + u3 + w); break;
    case ikFinalBar: bar(R - 2 * u2 - w, R - 2 * u2), bar(R - u2, R); break;
    default: bar(L, L + u2), bar(L + u3 + w, L + u3 + u2); break;
    }
    if ((kind == ikBeginRepeat || kind == ikEndRepeat) && I.C.System && I.C.Page) {
        // The dots stand on every shown staff of the system.
        const int x = kind == ikBeginRepeat ? L + I.U(6) + w : R - I.U(6) - w;
        const auto& rows = I.C.Page->Rows;
        // With no rows the cap is -1, so the loop is skipped for a FirstRow of 0 or more.
        const int last = std::min<int>(I.C.System->LastRow, static_cast<int>(rows.size()) - 1);
        for (int k = I.C.System->FirstRow; k <= last; ++k) {
            const TCvLayoutRow* row = rows[k].get();
            if (!row || !(row->Flags & lrShown)) continue;
            const int d = row->PaintedLineSpace;
            // The first dot sits one and a half line spaces below the top line and the second one
            // space lower: a top line at 200 with d = 10 gives 215 and 225.
            const int y = PageDraw::ToDevice(row->TopLine, I.C.ScaleX) + d + d / 2;
            canvas.Ellipse(x - w, y - w, x + w, y + w);
            canvas.Ellipse(x - w, y + d - w, x + w, y + d + w);
        }
    }
    I.CornerMarks();
}

void PaintVolta(TItemPaint& I)
{
    const auto& mark = static_cast<const TCvMark&>(*I.Item);
    const TColor color = MarkColor(mark);
    TCanvas& canvas = I.Canvas;
    TRect& r = I.R;
    r = PageDraw::ElementRect(I.C, I.E.Box);
    // Mode 1 moves the start and the upper edge while the right end stays; mode 2 moves the right
    // end alone.
    if (I.Mode() == 1) {
        r.Top += I.Drag().Y;
        r.Left += I.Drag().X;
    } else if (I.Mode() == 2) {
        r.Right += I.Drag().X;
    }
    // Keeps the bracket at least PageU(8) wide by moving its left edge, not its right: with
    // PageU(8) = 8, edges 100 and 103 become 95 and 103.
    if (r.Right - I.PageU(8) < r.Left) r.Left = r.Right - I.PageU(8);
    const int w = I.U(1), G = I.U(3), q = I.U(8);
    canvas.SetPen(TPen{color, w, psSolid, pmCopy});
    I.SetFont(I.Score.TextFont, I.F(6), color);
    const std::string text =
        !mark.PassList().empty() ? mark.PassList() : std::to_string(mark.GetU8(MarkBlock::Value)) + ".";
    canvas.TextOut(r.Left + G, r.Top + w, text);
    // An open volta (a last ending) has no hook at its end.
    if (mark.GetU8(MarkBlock::Flags) & MarkBlock::VoltaOpen)
        canvas.Polyline({{r.Left + w, r.Top + q}, {r.Left + w, r.Top + w}, {r.Right - w, r.Top + w}});
    else
        canvas.Polyline(
            {{r.Left + w, r.Top + q}, {r.Left + w, r.Top + w}, {r.Right - w, r.Top + w}, {r.Right - w, r.Bottom}});
    if (I.Selected()) {
        PageDraw::DrawCornerMarks(I.C, r);
        PageDraw::DrawGripMark(I.C, {r.Right - I.PageU(2), r.Top + I.PageU(2)});
    }
}

void PaintUserSymbol(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    const int index = mark.GetU16(MarkBlock::Length);
    const TCvUserSymbol* symbol = I.Score.GetUserSymbol(index);
    // An index without a symbol draws nothing and leaves I.R as it was.
    if (!symbol) return;
    const TPoint drag = I.Drag();
    const int x = PageDraw::ToDevice(I.E.Box.Left, I.C.ScaleX) + drag.X;
    const int y = PageDraw::ToDevice(I.E.Box.Top, I.C.ScaleX) + drag.Y;
    // Has to be set before the loop, because the parts are painted through I.C.
    I.C.ObjectScale = I.Score.Scale();
    // A symbol shows all its parts: those marked behind the music first, then the others.
    for (const bool behind : {true, false})
        for (TCvItem* object : symbol->Items()) CvEditor::PaintObject(object, nullptr, x, behind, y, I.C);
    I.R = PageDraw::ElementRect(I.C, I.E.Box);
    if (I.Mode() == 1) PageDraw::ApplyDrag(I.R, 1, drag);
    I.CornerMarks();
}

} // namespace CvPaint
