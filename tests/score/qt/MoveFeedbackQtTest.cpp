// Dragging the selection on real pixels: the moved elements repainted where
// they would land, the anchor links XOR-drawn over them, gone again when drawn
// twice and kept through a repaint. The picture goes to the test output folder.

#include "platform/qt/QtCanvas.h"
#include "score/input/InputFixture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace MoveFeedbackQtTestCases {

namespace {

// Pixels that differ between two images of the same size.
int Differing(const QImage& A, const QImage& B)
{
    int n = 0;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x) n += A.pixel(x, y) != B.pixel(x, y);
    return n;
}

} // namespace

TEST(MoveFeedbackQt, DraggedSelectionWithItsAnchorLinks)
{
    TViewedLayout t;
    for (int m = 0; m < 6; ++m)
        for (int k = 0; k < 4; ++k) t.Note(m, 128 * k, 128, 35 + (m + k) % 5);
    t.ColumnMark(0, 6, 128, 2, 96);                        // tempo mark
    t.Add(0, 31, 256, 0);                                  // chord symbol
    t.Add(1, 33, 128, 0)->PutU8(3, 0x10);                  // lyric on its note
    t.Mark(2, 110, 0, 50)->PutU16(MarkBlock::Length, 384); // crescendo hairpin
    TCvMark* tuplet = t.Mark(3, 85, 0, 3);
    tuplet->PutU16(MarkBlock::Length, 64);
    tuplet->Table() = {43, 43, 42};
    t.Lay();
    t.View.SetZoom(150);

    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    TQtCanvas canvas(&image);
    t.Host.WindowCanvas = &canvas;
    t.Host.Invalid = Rect(0, 0, 800, 600);
    t.Host.PaintInvalid(t.View, canvas);
    const QImage still = image.copy();

    int kinds = 0;
    for (int kind : {6, 31, 33, 110, 85}) {
        bool found = false;
        for (int m = 0; m < 4; ++m)
            for (PCvCalcItem e : t.Elements(m, kind)) found = t.View.AddToSelection(e) || found;
        kinds += found;
    }
    ASSERT_EQ(kinds, 5);
    t.Host.PaintInvalid(t.View, canvas);
    // The press, then a drag of (40, 50) that has passed the threshold.
    t.View.FItemPressed = t.View.FMoveArmed = true;
    t.View.FDragStart = t.View.FDragPoint = {300, 200};
    t.View.FMoveWaiting = false;
    t.View.FDragPoint = {340, 250};
    t.View.DrawMoveFeedback(true);
    t.Host.PaintInvalid(t.View, canvas);
    const QImage dragged = image.copy();
    ASSERT_TRUE(image.save(QString::fromStdString(std::string(CV_TEST_OUTPUT_DIR) + "/move-feedback.png")));
    EXPECT_GT(Differing(dragged, still), 0);

    // Drawn once more the links are gone, and what is left is the page
    // painted with the elements moved and no links.
    t.View.DrawMoveFeedback(false);
    const QImage unlinked = image.copy();
    EXPECT_GT(Differing(unlinked, dragged), 40); // five links with their arrowheads
    t.View.FMoveArmed = false;
    t.Host.Invalid = Rect(0, 0, 800, 600);
    t.Host.PaintInvalid(t.View, canvas);
    EXPECT_TRUE(image == unlinked);
    t.View.FMoveArmed = true;
    // Drawn again they are back exactly.
    t.View.DrawMoveFeedback(false);
    EXPECT_TRUE(image == dragged);

    // A repaint of part of the window keeps the links whole.
    t.Host.Invalid = Rect(200, 150, 420, 330);
    t.Host.PaintInvalid(t.View, canvas);
    EXPECT_TRUE(image == dragged);
    // The next step takes the old links off, moves the elements and links them anew.
    t.View.DrawMoveFeedback(false);
    t.View.FDragPoint = {320, 180};
    t.View.DrawMoveFeedback(true);
    t.Host.PaintInvalid(t.View, canvas);
    t.View.DrawMoveFeedback(false);
    const QImage second = image.copy();
    t.View.FMoveArmed = false;
    t.Host.Invalid = Rect(0, 0, 800, 600);
    t.Host.PaintInvalid(t.View, canvas);
    EXPECT_TRUE(image == second);
}

// A drag that comes back to its press point and is released there changes
// nothing and takes its anchor links off the window.
TEST(MoveFeedbackQt, ReleaseAtThePressPointLeavesNoLinks)
{
    TViewedLayout t;
    for (int m = 0; m < 2; ++m)
        for (int k = 0; k < 4; ++k) t.Note(m, 128 * k, 128, 35 + k);
    t.ColumnMark(0, 6, 128, 2, 96); // tempo mark
    t.Lay();
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    TQtCanvas canvas(&image);
    t.Host.WindowCanvas = &canvas;
    t.Host.Invalid = Rect(0, 0, 800, 600);
    t.Host.PaintInvalid(t.View, canvas);
    const std::vector<PCvCalcItem> tempo = t.Elements(0, 6);
    ASSERT_FALSE(tempo.empty());
    const TRect r = t.View.ElementToClientRect(tempo[0], tempo[0]->Box, t.View.ElementPage(tempo[0]));
    const TPoint press{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    t.View.MouseDown(mbLeft, ssLeft, press.X, press.Y);
    ASSERT_TRUE(t.View.FMoveArmed);
    t.Host.PaintInvalid(t.View, canvas);
    const QImage selected = image.copy();
    t.View.MouseMove(ssLeft, press.X + 30, press.Y + 20);
    t.Host.PaintInvalid(t.View, canvas);
    EXPECT_GT(Differing(image, selected), 0);
    t.View.MouseMove(ssLeft, press.X, press.Y);
    t.Host.PaintInvalid(t.View, canvas);
    t.View.MouseUp(mbLeft, 0, press.X, press.Y);
    // Only what the release asked for is repainted.
    if (!t.Host.Invalid.IsEmpty()) t.Host.PaintInvalid(t.View, canvas);
    EXPECT_EQ(Differing(image, selected), 0);
}

} // namespace MoveFeedbackQtTestCases
