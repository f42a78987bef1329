// Marks drawn as lines rather than glyphs: hairpins, the arpeggio wave, the
// trill with its wavy continuation, the vibrato line and the strum arrow.

#include "platform/SymbolFont.h"
#include "score/model/items/Mark.h"
#include "score/model/Score.h"
#include "score/render/LineMark.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

#include <algorithm>
#include <cstdint>

namespace CvPaint {

namespace {

// Line marks share these three tests with chord frames and fingering letters, so a change here
// would colour them by different rules.
constexpr unsigned LineTests = ctVoice | ctPart | ctPiece;

TColor LineColour(const TItemPaint& I)
{
    return I.Colour(static_cast<TColor>(I.Item->GetU32(MarkBlock::Color)), I.Item->GetU8(MarkBlock::VoiceKey),
                    LineTests);
}

void Pen(TItemPaint& I, TColor Color, int Width) { I.Canvas.SetPen(TPen{Color, Width, psSolid, pmCopy}); }

// 2Ka div n, the slope correction of a hairpin leg; 0 for a zero width.
int LegCorrection(int K, int A, int N) { return N == 0 ? 0 : static_cast<int>(2 * static_cast<int64_t>(K) * A / N); }

} // namespace

// Fills I.R as well as the returned model, so callers read I.R after this call. K is the end's
// height relative to Y0, which is why moving the whole mark (mode 1) shifts Y0 and leaves K alone.
// With Y0 = 100 and K = 12 the end lies at 112; a mode 3 drag of 5 down makes it 117.
TLineMark LineModel(TItemPaint& I)
{
    TLineMark m;
    m.Color = LineColour(I);
    I.R = PageDraw::ElementRect(I.C, I.E.Box);
    m.Y0 = PageDraw::ToDevice(I.E.Box2.Top, I.C.ScaleX);
    m.K = PageDraw::ToDevice(I.Item->GetI16(MarkBlock::LineEnd), I.C.ScaleX);
    const TPoint d = I.Drag();
    switch (I.Mode()) {
    case 1:
        PageDraw::ApplyDrag(I.R, 1, d);
        m.Y0 += d.Y;
        break;
    case 2: I.R.Right += d.X; break;
    case 3: m.K += d.Y; break;
    default: break;
    }
    return m;
}

// Pulling the right end outwards counts as a line even at Length 0, so the wave shows while the
// drag is still running.
bool LineContinues(const TItemPaint& I)
{
    return I.Item->GetU16(MarkBlock::Length) != 0 || (I.Mode() == 2 && I.Drag().X > 0);
}

// I.R must be final by this point, since the corner marks are drawn from it.
void SelectionMarks(TItemPaint& I, std::initializer_list<TPoint> Grips)
{
    if (!I.Selected()) return;
    PageDraw::DrawCornerMarks(I.C, I.R);
    for (const TPoint& p : Grips) PageDraw::DrawGripMark(I.C, p);
}

void Line(TCanvas& Canvas, TPoint A, TPoint B)
{
    Canvas.MoveTo(A.X, A.Y);
    Canvas.LineTo(B.X, B.Y);
}

// Needs at least one point, because the first is read before the end is tested.
void Lines(TCanvas& Canvas, std::initializer_list<TPoint> Points)
{
    const TPoint* p = Points.begin();
    Canvas.MoveTo(p->X, p->Y);
    while (++p != Points.end()) Canvas.LineTo(p->X, p->Y);
}

// The floor of 1 keeps the wave loops moving: with a step of 0, x would not change and they would
// not end.
int WaveStep(const TItemPaint& I) { return std::max(I.U(6), 1); }

void PaintHairpin(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    const bool crescendo = mark.GetU8(MarkBlock::Value) == 50;
    const TLineMark m = LineModel(I);
    const int opening = mark.GetU8(MarkBlock::Flags);
    // Half the width of the mouth, as a percentage of ScaleX, with an opening of 0 standing for 4:
    // ScaleX = 200 then gives 8. The product is formed in 64 bits to avoid overflow.
    const int a = static_cast<int>(static_cast<int64_t>(I.C.ScaleX) * (opening ? opening : 4) / 100);
    const int w = I.U(1), K = m.K, y0 = m.Y0;
    const int L = I.R.Left, T = I.R.Top, R = I.R.Right, B = I.R.Bottom, mid = (T + B) / 2;
    TCanvas& canvas = I.Canvas;
    if (I.C.Graphics) {
        const int level = canvas.SaveDC();
        canvas.SetAntialias(true);
        Pen(I, m.Color, w);
        const int n = R - L;
        // On a sloping hairpin one end of the mouth is pulled inwards, which sets the mouth square
        // to the slope. With K = 20, a = 8 and n = 160 the pull is 2: a crescendo's lower end
        // moves 2 left, a diminuendo's upper end 2 right.
        const int up = LegCorrection(-K, a, n), down = LegCorrection(K, a, n);
        if (crescendo) {
            const int c1 = K < 0 ? up : 0, c2 = K >= 0 ? down : 0;
            Lines(canvas, {{R - w - c1, y0 + K - a}, {L + w, y0}, {R - w - c2, y0 + K + a}});
        } else {
            const int p1 = K >= 0 ? down : 0, p2 = K < 0 ? up : 0;
            Lines(canvas, {{L + w + p1, y0 - a}, {R - w, y0 + K}, {L + w + p2, y0 + a}});
        }
        canvas.RestoreDC(level);
    } else {
        Pen(I, m.Color, w);
        // Without Graphics the points come from the box, not from Y0 and K, so the slope is not
        // drawn.
        const int open = crescendo ? R : L, tip = crescendo ? L : R;
        Lines(canvas, {{open, T + w + a}, {tip, mid}, {open, B + a - w}});
    }
    SelectionMarks(I, {{R, y0 + K}, {R - 8, y0 + K}});
}

// The wave takes two passes: thick strokes one step apart, then thin strokes on the way back to
// join them. With arrow 2 it grows upwards from the bottom, otherwise downwards from the top.
void PaintArpeggio(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    const TColor color = LineColour(I);
    const TPoint d = I.Drag();
    const int mode = I.Mode();
    const int dx = mode == 1 ? d.X : 0;
    const int x = PageDraw::ToDevice(I.E.Box.Left, I.C.ScaleX) + dx;
    int n = mark.GetU16(MarkBlock::Length);
    if (mode == 3) n += PageDraw::ToDevice(I.E.DragOffset().Y, I.C.ScaleX);
    const int h = I.U(0.5), w = I.U(1), O = I.U(2), G = I.U(3), N = I.U(4), f = I.U(6), step = I.U(8);
    const int arrow = mark.GetU8(MarkBlock::Flags) & 3;
    const int top = PageDraw::ToDevice(I.E.Box.Top, I.C.ScaleY);
    const int bottom = PageDraw::ToDevice(I.E.Box.Bottom, I.C.ScaleY);
    TCanvas& canvas = I.Canvas;
    if (arrow == 2) {
        int y = bottom + (mode == 1 || mode == 3 ? d.Y : 0) - f;
        Pen(I, color, O);
        for (int k = 0; k < n; ++k, y -= step) Line(canvas, {x + h, y - N}, {x + G - h, y});
        Pen(I, color, w);
        for (int i = 0; i <= n; ++i, y += step)
            Line(canvas, i == 0 ? TPoint{x + G / 2, y + N + h} : TPoint{x + G, y + h},
                 i == n ? TPoint{x + G / 2, y + N - h} : TPoint{x, y + N - h});
    } else {
        int y = top + (mode == 1 ? d.Y : 0) + f;
        Pen(I, color, O);
        for (int k = 0; k < n; ++k, y += step) Line(canvas, {x + h, y + N}, {x + G - h, y});
        Pen(I, color, w);
        // y is not reset between the passes. For n = 3, a step of 8 and a start at 6, the thick
        // strokes stand at 6, 14 and 22, and the thin ones run from 30 back to 6. The first and
        // last thin strokes meet the middle of the wave.
        for (int i = 0; i <= n; ++i, y -= step)
            Line(canvas, i == 0 ? TPoint{x + G / 2, y - N - h} : TPoint{x + G, y - h},
                 i == n ? TPoint{x + G / 2, y + h - N} : TPoint{x, y + h - N});
    }
    if (arrow != 0) {
        I.Solid(color);
        if (arrow == 1) {
            const int y = top + (mode == 1 ? d.Y : 0);
            canvas.Polygon({{x + O, y}, {x + N, y + N}, {x, y + N}});
        } else {
            const int y = bottom + d.Y;
            canvas.Polygon({{x + O, y}, {x + N, y - N}, {x, y - N}});
        }
    }
    I.R = PageDraw::ElementRect(I.C, I.E.Box);
    if (mode == 1)
        PageDraw::ApplyDrag(I.R, 1, d);
    else if (mode == 3)
        I.R.Bottom += d.Y;
    SelectionMarks(I, {{(I.R.Left + I.R.Right) / 2, I.R.Bottom}});
}

void PaintTrill(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    const TLineMark m = LineModel(I);
    const int h = I.U(0.5), w = I.U(1), O = I.U(2), G = I.U(3), s = WaveStep(I);
    const int L = I.R.Left, R = I.R.Right, y0 = m.Y0;
    const int form = mark.GetU8(MarkBlock::Value);
    int glyphWidth = 0;
    // The font has to be set before TextWidth measures the glyph.
    I.SetFont(I.SymbolFace(mark.GetU8(MarkBlock::FontIndex)), I.F(18), m.Color);
    // Forms 1 to 4 map to codes 157 to 160. Any other form draws no glyph, and with glyphWidth 0
    // the wave starts near the left edge.
    if (form >= 1 && form <= 4) {
        const int code = 156 + form;
        glyphWidth = I.Canvas.TextWidth(SymbolFont::SymbolText(code));
        I.Glyph(L, I.R.Top + 2 * I.U(6), code, I.C.TextQuality);
    }
    if (LineContinues(I)) {
        TCanvas& canvas = I.Canvas;
        const int x0 = L + glyphWidth + w;
        int x = x0;
        Pen(I, m.Color, O);
        for (; x < R - s; x += s) Line(canvas, {x, y0 + h}, {x + G, y0 + O - h});
        Pen(I, m.Color, w);
        // Walks back from the x at which the thick pass stopped. Away from the ends, the thin
        // stroke at x rises to where the thick stroke at x begins, joining it to the one before.
        for (; x >= x0; x -= s)
            Line(canvas, x > x0 + s ? TPoint{x + h - G, y0 + O} : TPoint{x - G - h, y0 + w},
                 x < R - s ? TPoint{x - h, y0} : TPoint{x + h - w, y0 + w});
    }
    SelectionMarks(I, {{R, y0 + m.K}});
}

void PaintVibrato(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    const TLineMark m = LineModel(I);
    const int h = I.U(0.5), w = I.U(1), O = I.U(2), G = I.U(3), s = WaveStep(I);
    const int sub = mark.GetU8(MarkBlock::Value);
    // A sub other than 0 doubles the height of the wave; 2 also draws the falling strokes with the
    // thin pen.
    const int A1 = sub ? 2 * w : w, A2 = sub ? 2 * O : O;
    const int L = I.R.Left, R = I.R.Right, y0 = m.Y0;
    TCanvas& canvas = I.Canvas;
    int x = L + O;
    Pen(I, m.Color, sub == 2 ? w : O);
    for (; x < R - s; x += s) Line(canvas, {x, y0 + h}, {x + G, y0 + A2 - h});
    Pen(I, m.Color, w);
    for (; x >= L; x -= s) {
        if (sub == 2) {
            // In this form the thin stroke beyond the last falling one is left out, so the line
            // has no tail there.
            if (x < R - s) Line(canvas, {x + h - G, y0 + A2}, {x - h, y0});
        } else {
            Line(canvas, x > L + s ? TPoint{x + h - G, y0 + A2} : TPoint{x - G - h, y0 + A1},
                 x < R - s ? TPoint{x - h, y0} : TPoint{x + h - w, y0 + A1});
        }
    }
    SelectionMarks(I, {{R, y0 + m.K}});
}

void PaintStrumArrow(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    const TColor color = LineColour(I);
    const bool down = mark.GetU8(MarkBlock::Value) != 0;
    I.R = StaffRelativeRect(I, I.E.Box);
    const TPoint d = I.Drag();
    // Mode 3 stretches the arrow by its tail and leaves the head where it is; the grip drawn at
    // the end sits on that same tail.
    if (I.Mode() == 1)
        PageDraw::ApplyDrag(I.R, 1, d);
    else if (I.Mode() == 3)
        (down ? I.R.Top : I.R.Bottom) += d.Y;
    const int L = I.R.Left, T = I.R.Top, R = I.R.Right, B = I.R.Bottom, x = (L + R) / 2, N = I.U(4);
    Pen(I, color, I.PageU(1));
    Line(I.Canvas, {x, T}, {x, B});
    if (down)
        Lines(I.Canvas, {{L, B - N}, {x, B}, {R, B - N}});
    else
        Lines(I.Canvas, {{L, T + N}, {x, T}, {R, T + N}});
    SelectionMarks(I, {down ? TPoint{x, T} : TPoint{x, B}});
}

} // namespace CvPaint
