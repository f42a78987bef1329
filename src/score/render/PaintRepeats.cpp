// Marks that stand for whole beats or measures: the slanted bars, beat-repeat
// slashes, the measure-repeat sign and the multi-measure rest.

#include "score/model/items/Mark.h"
#include "score/model/LayoutPage.h"
#include "score/model/Score.h"
#include "score/render/ItemPaint.h"
#include "score/render/PageDrawing.h"

#include <string>
#include <vector>

namespace CvPaint {

namespace {

// The placement's rectangle from Box, moved whole in drag mode 1.
void PlaceWhole(TItemPaint& I, const TRect& Box)
{
    I.R = PageDraw::ElementRect(I.C, Box);
    // The shift has to follow the line above, which sets I.R afresh.
    if (I.Mode() == 1) PageDraw::ApplyDrag(I.R, 1, I.Drag());
}

// An item without a row falls back on the line space last stored in the drawing context.
int LineSpace(const TItemPaint& I) { return I.E.Row ? I.E.Row->PaintedLineSpace : I.C.PixelLineSpace; }

} // namespace

// Draws two parallel bars that rise by I.U(8) from left to right. Their heights are built from the
// top of the box; its bottom is not used.
void PaintSlantedBars(TItemPaint& I)
{
    PlaceWhole(I, I.E.Box);
    const TRect& r = I.R;
    const int w = I.U(1), G = I.U(3), rise = I.U(8);
    TCanvas& canvas = I.Canvas;
    const bool antialias = canvas.Antialias();
    if (I.C.Graphics) {
        canvas.SetAntialias(true);
        canvas.SetPen(TPen{clBlack, 1, psClear, pmCopy});
        canvas.SetBrush(TBrush{clBlack, bsSolid});
    } else {
        canvas.SetPen(TPen{MarkColor(*I.Item), 1, psClear, pmCopy});
        canvas.SetBrush(TBrush{MarkColor(*I.Item), bsSolid});
    }
    // The second bar lies G + w below the first. With G = 6 and w = 2 it starts 8 lower, which
    // leaves 2 clear between them.
    for (const int dy : {0, G + w})
        canvas.Polygon({{r.Left, r.Top + rise + dy},
                        {r.Right, r.Top + dy},
                        {r.Right, r.Top + G + dy},
                        {r.Left, r.Top + rise + G + dy}});
    canvas.SetAntialias(antialias);
    canvas.SetPenStyle(psSolid);
    I.CornerMarks();
}

// One routine for both signs. A measure repeat gets a dot on either side of its slashes, and a
// beat repeat has the slashes alone.
void PaintRepeatSlashes(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    const bool measure = mark.Kind() == ikMeasureRepeat;
    PlaceWhole(I, I.E.Box);
    const int key = mark.GetU8(MarkBlock::VoiceKey);
    I.Solid(measure ? I.RowStaffColour(MarkColor(mark), key, ctAll)
                    : I.Colour(MarkColor(mark), key, ctStaff | ctPart | ctPiece));
    // Each slash reaches one line space above and below the middle, so its height follows the
    // staff, while width and spacing come from I.U.
    const int d = LineSpace(I);
    const int t = I.U(1.5), h = I.U(6), step = I.U(4);
    int x = I.R.Left;
    const int mid = (I.R.Top + I.R.Bottom) / 2;
    TCanvas& canvas = I.Canvas;
    if (measure) canvas.Ellipse(x + I.U(2), mid - h, x + h, mid - I.U(2));
    // Value counts the slashes beyond the first, so 0 draws one. The loop leaves x one step past
    // the last slash.
    for (int n = mark.GetU8(MarkBlock::Value) + 1; n > 0; --n, x += step)
        canvas.Polygon({{x, mid + d}, {x + t, mid + d}, {x + 2 * h + t, mid - d}, {x + 2 * h, mid - d}});
    // This dot depends on the x the loop leaves behind, so it moves right as slashes are added.
    // With one slash and I.U(1) = 2, it begins 8 + 6 = 14 pixels from the left edge.
    if (measure) canvas.Ellipse(x + I.U(3), mid + I.U(2), x + h + I.U(1), mid + h);
    I.CornerMarks();
}

// Builds the rest from rectangles and writes the count above it.
void PaintMultiRest(TItemPaint& I)
{
    if (!I.E.Row || !(I.E.Row->Flags & lrShown)) return;
    const TCvItem& mark = *I.Item;
    PlaceWhole(I, I.E.Box2);
    const TColor color = I.RowStaffColour(MarkColor(mark), mark.GetU8(MarkBlock::VoiceKey), ctAll);
    I.Solid(color);
    const int L = I.R.Left, T = I.R.Top, R = I.R.Right, B = I.R.Bottom;
    const int w = I.U(1), d = LineSpace(I), h = d / 2;
    const int count = mark.GetU16(MarkBlock::Length);
    std::vector<TRect> blocks;
    // From 2 to 9 the count is made up of blocks: 2d high for four measures, d for two and about
    // half of d for one. Seven is therefore three blocks, 4 + 2 + 1, and nine is 4 + 4 + 1. The
    // last block runs on to the right edge.
    switch (count) {
    case 2: blocks = {Rect(L, B - d, R, B)}; break;
    case 3: blocks = {Rect(L, B - d, L + h, B), Rect(L + d, B - d, R, B - h)}; break;
    case 4: blocks = {Rect(L, B - 2 * d, R, B)}; break;
    case 5: blocks = {Rect(L, B - 2 * d, L + h, B), Rect(L + d, B - 2 * d, R, B - d - h)}; break;
    case 6: blocks = {Rect(L, B - 2 * d, L + h, B), Rect(L + d, B - 2 * d, R, B - d)}; break;
    case 7:
        blocks = {Rect(L, B - 2 * d, L + h, B), Rect(L + d, B - 2 * d, L + d + h, B - d),
                  Rect(L + 2 * d, B - 2 * d, R, B - d - h)};
        break;
    case 8: blocks = {Rect(L, B - 2 * d, L + h, B), Rect(L + d, B - 2 * d, R, B)}; break;
    case 9:
        blocks = {Rect(L, B - 2 * d, L + h, B), Rect(L + d, B - 2 * d, L + d + h, B),
                  Rect(L + 2 * d, B - 2 * d, R, B - d - h)};
        break;
    // Other counts, 1 among them, get a horizontal bar between two upright end strokes of width w.
    default: blocks = {Rect(L, T, L + w, B), Rect(R - w, T, R, B), Rect(L + w, T + w, R - w, B - w)}; break;
    }
    for (const TRect& block : blocks) I.Canvas.FillRect(block);
    I.SetFont(I.Score.TextFont, I.F(9), color, fsBold);
    const std::string number = std::to_string(count);
    I.Canvas.TextOut((L + R - I.Canvas.TextWidth(number)) / 2, T - I.Canvas.TextHeight("A"), number);
    // Takes bold off again, since the canvas goes on to other items.
    I.Canvas.SetFontStyle(0);
    if (I.Selected()) PageDraw::DrawCornerMarks(I.C, PageDraw::ElementRect(I.C, I.E.Box));
}

} // namespace CvPaint
