// The XOR overlays of handle drags on real pixels: drawn by the drag step,
// taken off exactly by the next call.

#include "platform/qt/QtCanvas.h"
#include "score/input/InputFixture.h"
#include "score/model/items/Liga.h"

#include <QImage>

#include <gtest/gtest.h>

namespace HandleFeedbackQtTestCases {

namespace {

// The canvas as the drag feedback gets it: XOR, white, dotted, clear brush.
void FeedbackPen(TCanvas& Canvas)
{
    TPen pen;
    pen.Color = clWhite;
    pen.Style = psDot;
    pen.Mode = pmXor;
    Canvas.SetPen(pen);
    TBrush brush;
    brush.Style = bsClear;
    Canvas.SetBrush(brush);
}

} // namespace

TEST(HandleFeedbackQt, OverlaysAreErasedByTheNextCall)
{
    TViewedLayout t(2);
    TCvNote* from = t.Note(0, 0, 256, 35);
    t.Note(0, 256, 256, 37);
    t.Note(1, 0, 512, 36);
    TCvItem* slur = CvEditor::CreateItem(30, from);
    slur->PutU16(LigaBlock::Extent, 256);
    t.Lay();
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    TQtCanvas canvas(&image);
    t.Host.PaintInvalid(t.View, canvas);
    t.View.ShowCursor(false);
    const QImage page = image.copy();

    const auto slurs = t.Elements(0, 30);
    const auto bars = t.Roles(0, prBarline);
    ASSERT_EQ(slurs.size(), 1u);
    ASSERT_FALSE(bars.empty());
    struct TCase {
        PCvCalcItem Element;
        int Handle;
        TPoint To; // from the element's top-left corner
    };
    const TCase cases[] = {
        {slurs[0], 1, {-30, -40}}, // the connector back to the note, with its arrowhead
        {slurs[0], 1, {25, 60}},
        {bars[0], 2, {0, 80}}, // the outline down to the row chosen
    };
    for (const TCase& c : cases) {
        const TRect r =
            t.View.ElementToClientRect(c.Element, c.Element->Role == prItem ? c.Element->Box2 : c.Element->Box, 0);
        t.View.FDragElement = c.Element;
        t.View.FDragHandle = c.Handle;
        t.View.FDragStart = r.TopLeft();
        t.View.FDragPoint = {r.Left + c.To.X, r.Top + c.To.Y};
        FeedbackPen(canvas);
        t.View.DrawHandleFeedback(canvas, true);
        EXPECT_NE(image, page) << c.Handle;
        t.View.DrawHandleFeedback(canvas, false);
        EXPECT_EQ(image, page) << c.Handle;
        c.Element->Flags = 0;
        c.Element->SetDragOffset({});
    }
}

} // namespace HandleFeedbackQtTestCases
