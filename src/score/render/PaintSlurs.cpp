// Slurs and ties: a Bézier from the start to the end point of the placement,
// a filled crescent when drawn smooth and solid.

#include "score/layout/PlacedItems.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Note.h"
#include "score/model/LayoutPage.h"
#include "score/model/Score.h"
#include "score/render/ItemPaint.h"
#include "score/render/Nearest.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

#include <cmath>

using CvRender::Nearest;

namespace CvPaint {

namespace {

// Block of a slur as the painter reads it.
constexpr size_t SlurFlags = 3;  // 0x10 ends level, bits 2-3 = 2 straight
constexpr size_t LineStyle = 24; // pen style, 0 solid
constexpr size_t Thick = 25;

} // namespace

void PaintSlur(TItemPaint& I)
{
    const TCvItem& slur = *I.Item;
    PageDrawContext& C = I.C;
    TCanvas& canvas = I.Canvas;
    const TCvItem* owner = slur.Owner() ? slur.Owner()->AsItem() : nullptr;
    const bool onNote = owner && owner->Kind() == ikNote;
    const TColor own = static_cast<TColor>(onNote ? owner->GetU32(NoteBlock::Color) : slur.GetU32(LigaBlock::Color));
    const TColor color =
        I.Colour(own, onNote ? owner->GetU8(NoteBlock::VoiceKey) : slur.GetU8(LigaBlock::EndVoiceKey), ctAll);
    const int flags = slur.GetU8(SlurFlags);
    const bool level = (flags & 0x10) != 0;
    const bool straight = (flags & 0x0C) == 8;
    const int style = slur.GetU8(LineStyle);
    const int mode = I.Mode();
    const TPoint drag = I.Drag();
    const int dx = drag.X, dy = drag.Y;
    const bool gdi = C.Graphics != nullptr;
    const int scale = I.Score.Scale();

    const TRect ends = PageDraw::ElementRect(C, I.E.Box2);
    int x0 = ends.Left, y0 = ends.Top, x3 = ends.Right, y3 = ends.Bottom;
    if (mode == 1) {
        x0 += dx, y0 += dy, x3 += dx, y3 += dy;
    } else if (gdi && mode == 2) {
        x0 += dx, y0 += dy;
        if (level) y3 += dy;
    } else if (gdi && mode == 4) {
        x3 += dx, y3 += dy;
        if (level) y0 += dy;
    }
    // Smoothed, the page's thin width needs the score at 100 % as well.
    const bool pageWidth = I.P == 100 && (!gdi || scale == 100);
    const int width = pageWidth ? I.PageU(0.5) : Nearest(static_cast<double>(C.ScaleX) * scale * I.P / 1500000);
    canvas.SetPen(TPen{color, width, static_cast<TPenStyle>(style <= psClear ? style : psSolid), pmCopy});

    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!straight) {
        const TRect& b = I.E.Box2;
        auto scaled = [&](size_t Offset) { return Nearest(CvPlaced::SlurControl(I.E, Offset) * scale / 100.0); };
        const TRect controls =
            PageDraw::ElementRect(C,
                                  {b.Left + scaled(LigaBlock::Control1X), b.Top + scaled(LigaBlock::Control1Y),
                                   b.Right + scaled(LigaBlock::Control2X), b.Bottom + scaled(LigaBlock::Control2Y)});
        x1 = controls.Left, y1 = controls.Top, x2 = controls.Right, y2 = controls.Bottom;
        if (!gdi) {
            // A control point beyond the other end is pulled back along the curve.
            if (x3 < x1) x1 = x0 + (x3 - x0) / 3;
            if (x2 < x0) x2 = x0 + (x3 - x0) / 3 * 2;
        }
        if (mode == 1) {
            x1 += dx, y1 += dy, x2 += dx, y2 += dy;
        } else if (gdi && (mode == 2 || mode == 10)) {
            x1 += dx, y1 += dy;
            if (mode == 2 && level) y2 += dy;
        } else if (gdi && (mode == 4 || mode == 11)) {
            x2 += dx, y2 += dy;
            if (mode == 4 && level) y1 += dy;
        }
    }

    // A note's head and stem move by the head's place on the staff with the
    // line distance the renderer drew: the ends move as their notes' heads,
    // the start's known, the end's as far from it as the ends are apart, and
    // the control points with them.
    if (const TCvLayoutRow* row = I.E.Row; row && row->LineSpace != 0 && !(I.E.RowFlags & rfRowScaled)) {
        C.PixelLineSpace = row->PaintedLineSpace;
        const TRect& b = I.E.Box2;
        const double half = row->LineSpace / 2.0;
        const int start = onNote && slur.Placement() == &I.E
            ? StaffPosition(*owner)
            : static_cast<int>(std::lround((b.Top - row->TopLine) / half));
        const int c0 = I.StaffCorrection(start);
        // An end on another staff stands as far from that staff's lines.
        const bool across =
            onNote && (owner->GetU8(NoteBlock::VoiceKey) >> 4) != (slur.GetU8(LigaBlock::EndVoiceKey) >> 4);
        const int c3 = across ? 0 : I.StaffCorrection(start + static_cast<int>(std::lround((b.Bottom - b.Top) / half)));
        y0 += c0, y1 += c0, y2 += c3, y3 += c3;
    }

    const bool antialias = canvas.Antialias();
    canvas.SetAntialias(gdi);
    if (straight) {
        canvas.Polyline({{x0, y0}, {x3, y3}});
    } else if (style != 0 || !gdi) {
        canvas.SetBrushStyle(bsClear);
        canvas.PolyBezier({{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}});
    } else {
        // The curve and, back from the end, a second one bulging further out.
        const int t = slur.GetU8(Thick) ? I.PageU(1) : I.PageU(0.5);
        const int s = I.PageU(1.5);
        const int side = y1 < y0 ? -1 : 1;
        TCanvasPath path;
        path.MoveTo(x0, y0);
        path.BezierTo(x1, y1, x2, y2, x3, y3);
        path.LineTo(x3 + t, y3 + side * t);
        path.BezierTo(x2, y2 + side * s, x1, y1 + side * s, x0 - t, y0 + side * t);
        path.LineTo(x0, y0);
        path.CloseFigure();
        canvas.SetBrush(TBrush{color, bsSolid});
        canvas.FillPath(path);
    }
    canvas.SetAntialias(antialias);
    if (I.Selected()) {
        PageDraw::DrawEndHandles(C, {x0, y0, x3, y3});
        if (!straight) {
            PageDraw::DrawLineHandle(C, {x0, y0, x1, y1});
            PageDraw::DrawLineHandle(C, {x3, y3, x2, y2});
        }
    }
}

} // namespace CvPaint
