// String bends: the bend from the note, an optional hold and an optional
// release, each arrow end labelled with a half sign. Always drawn plain.

#include "score/model/items/Bend.h"
#include "score/model/Score.h"
#include "score/render/ItemPaint.h"
#include "score/render/Nearest.h"
#include "score/render/PageDrawing.h"

#include <cmath>

using CvRender::Nearest;

namespace CvPaint {

void DrawArrowHead(TItemPaint& I, int X0, int Y0, int X1, int Y1, int Extra)
{
    // The size follows the zoom only, whatever the element's staff size.
    I.Canvas.Polygon(
        PageDraw::ArrowHead({X1, Y1}, X1 - X0 + Extra, Y1 - Y0, 5 * I.C.ScaleZoom / 10000, I.C.ScaleZoom / 10000));
}

void DrawHalfSign(TItemPaint& I, int X, int Y)
{
    TCanvas& canvas = I.Canvas;
    const int u2 = I.PageU(2), u4 = I.PageU(4);
    canvas.SetBrushStyle(bsClear);
    canvas.TextOut(X - u4, Y - u4, "1");
    canvas.SetPenWidth(I.PageU(0.5));
    canvas.MoveTo(X - u2, Y + u2);
    canvas.LineTo(X + u2, Y - u2);
    canvas.SetPenWidth(I.PageU(1));
    canvas.TextOut(X, Y, "2");
    canvas.SetBrushStyle(bsSolid);
}

void PaintBend(TItemPaint& I)
{
    const TCvItem& bend = *I.Item;
    const PageDrawContext& C = I.C;
    const TPoint drag = I.Drag();
    const int mode = I.Mode();
    TRect r = PageDraw::ElementRect(C, I.E.Box2);
    if (mode == 1 || mode == 4) PageDraw::ApplyDrag(r, mode, drag);
    const int L = r.Left, T = r.Top, B = r.Bottom;
    const int p = I.P == 100 ? I.PageU(0.5) : Nearest(static_cast<double>(C.ScaleX) * I.Score.Scale() * I.P / 1500000);
    const int O = I.U(2), s = I.U(6);
    const TColor color = I.Colour(static_cast<TColor>(bend.GetU32(BendBlock::Color)), bend.GetU8(BendBlock::VoiceKey),
                                  ctVoice | ctPart | ctPiece);
    TCanvas& canvas = I.Canvas;
    I.SetFont("Arial", canvas.Font().Size(), color);
    I.Solid(color, p);
    // A segment's width at the score's scale and the staff's size, as the
    // layout sized the bend's box, then at the device scale.
    const int S = I.Score.Scale();
    auto sc = [&](size_t Offset) {
        int64_t w = bend.GetU16(Offset);
        if (S != 100 || I.P != 100) w = w * S * I.P / 10000;
        return static_cast<int>(w * C.ScaleX / 100 / 8);
    };

    // In drag mode 4 the horizontal drag is shared among the segments.
    const int form = bend.GetU8(BendBlock::Form);
    int m = 0, x1 = L + sc(BendBlock::BendWidth);
    if (mode == 4) {
        if (form < 2) {
            x1 += drag.X;
        } else if (form < 4) {
            m = drag.X / 2;
            x1 += drag.X - m;
        } else {
            m = drag.X / 3;
            x1 += drag.X - 2 * m;
        }
    }
    if (form & 1) {
        canvas.Arc(2 * L - x1, B, x1, 2 * T - B, L, B, x1, T);
        DrawArrowHead(I, L, B, x1, T, (L - x1) * 3 / 4);
    } else {
        canvas.MoveTo(L, B);
        canvas.LineTo(x1, T);
        DrawArrowHead(I, L, B, x1, T, 0);
    }
    canvas.SetFontSize(I.F(4));
    if (form < 2) {
        DrawHalfSign(I, x1, T - s);
    } else {
        const int x2 = x1 + sc(BendBlock::HoldWidth) + m;
        // The release falls from the top of the segment before it.
        int from = x1, to = x2;
        if (form >= 4) {
            canvas.MoveTo(x1, T);
            canvas.LineTo(x2, T);
            from = x2;
            to = x2 + sc(BendBlock::ReleaseWidth) + m;
        }
        canvas.Arc(2 * from - to, 2 * B - T, to, T, to, B, from, T);
        DrawArrowHead(I, from, T, to, B, (from - to) * 3 / 4);
        DrawHalfSign(I, to, B + O);
    }

    I.R = PageDraw::ElementRect(C, I.E.Box);
    if (mode == 1 || mode == 4) PageDraw::ApplyDrag(I.R, mode, drag);
    if (I.Selected()) {
        PageDraw::DrawCornerMarks(I.C, I.R);
        PageDraw::DrawGripMark(I.C, {I.R.Right, I.R.Top});
    }
}

} // namespace CvPaint
