// Drag feedback on real pixels: every figure drawn into the window's image and
// drawn again leaves the image as it was, a repaint keeps a shown figure, and
// pictures of ledger-line insert markers and of a slur arch over two systems
// go to the test output folder.

#include "platform/qt/QtCanvas.h"
#include "score/input/InputFixture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace DragFeedbackQtTestCases {

namespace {

// Twenty-four measures of quarter notes on one staff, several systems, painted
// into the window's image; the cursor on the first note.
struct TFeedbackPicture : TViewedLayout {
    QImage Image{800, 600, QImage::Format_RGB32};
    TQtCanvas* Canvas = nullptr;

    TFeedbackPicture()
    {
        for (int m = 0; m < 24; ++m)
            for (int q = 0; q < 4; ++q) Note(m, 128 * q, 128, 33 + 2 * q);
        Lay();
        Image.fill(Qt::white);
        View.SetCursor(0, 0, 0, 0, 0, 0, 0, 60);
        View.FDragFeedbackShown = true;
    }

    void Paint()
    {
        TQtCanvas canvas(&Image);
        Canvas = &canvas;
        Host.WindowCanvas = &canvas;
        Host.Invalid = Rect(0, 0, 800, 600);
        Host.PaintInvalid(View, canvas);
        Host.WindowCanvas = nullptr;
        Canvas = nullptr;
    }
    // Runs Draw with the window's image as the host's canvas.
    void OnImage(const std::function<void()>& Draw)
    {
        TQtCanvas canvas(&Image);
        Host.WindowCanvas = &canvas;
        Draw();
        Host.WindowCanvas = nullptr;
    }
    // The pointer placed at P, coming from Via, and the feedback drawn there.
    void ShowAt(TPoint P, TPoint Via)
    {
        View.PositionAtPoint(Via, false);
        View.FDragPoint = P;
        Host.Pointer = P;
        View.PositionAtPoint(P, false);
        OnImage([&] { View.DrawDragFeedback(true); });
    }
    void Save(const char* Name, const QRect& Part, int Scale)
    {
        const QImage part = Image.copy(Part);
        ASSERT_TRUE(part.scaled(part.size() * Scale, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                        .save(QString::fromStdString(std::string(CV_TEST_OUTPUT_DIR) + "/" + Name)));
    }
    QRect RowBand(const TCvLayoutRow& R, int Above, int Below) const
    {
        const TRect area = View.GetPageArea();
        const int top = area.Top + View.FPageRects.at(0).Top + View.Model8ToScreen(R.TopLine);
        const int bottom = area.Top + View.FPageRects.at(0).Top + View.Model8ToScreen(R.BottomLine);
        return QRect(area.Left, top - Above, area.Width(), bottom - top + Above + Below);
    }
};

TEST(DragFeedbackQt, EveryFigureDrawnTwiceLeavesTheImageAsItWas)
{
    TFeedbackPicture t;
    t.Paint();
    const TCvLayoutPage& page = t.Page(0);
    ASSERT_GE(page.SystemCount, 2);
    const TCvLayoutRow& first = t.Row(0, 0);
    const TCvLayoutRow& second = *page.Rows.at(page.Systems[1]->FirstRow);
    const int next = page.Systems[1]->FirstMeasure;
    struct TFigure {
        const char* Name;
        std::function<void()> Arm;
        TPoint Pointer;
    };
    auto object = [&](int Kind, TPoint Start) {
        return [&t, Kind, Start] {
            t.View.SetInsertKind(0);
            t.View.FDragKind = Kind;
            t.View.FDragStart = Start;
        };
    };
    auto armed = [&](int Kind) {
        return [&t, Kind] {
            t.View.FDragKind = 0;
            t.View.SetInsertKind(static_cast<uint8_t>(Kind));
        };
    };
    auto slur = [&](uint8_t Style) {
        return [&t, &first, Style] {
            t.View.SetInsertKind(0);
            t.View.FDragKind = 30;
            t.View.FSlurStyle = Style;
            t.View.FDragStart = t.At(0, 0, first, 62);
        };
    };
    const TFigure figures[] = {
        {"line", object(202, {150, 150}), {300, 260}},
        {"rectangle", object(203, {300, 260}), {150, 150}},
        {"ellipse", object(204, {150, 150}), {300, 260}},
        {"arc", object(205, {300, 260}), {150, 150}},
        {"pie", object(206, {150, 150}), {300, 260}},
        {"segment", object(207, {150, 150}), {300, 260}},
        {"note below the staff", armed(1), t.At(1, 128, first, 54)},
        {"note above the staff", armed(1), t.At(1, 256, first, 76)},
        {"row anchor", armed(4), t.At(1, 256, first, 80)},
        {"measure start", armed(9), t.At(2, 128, first, 50)},
        {"between systems", armed(12), t.At(2, 128, first, 66)},
        {"slur in the system", slur(0), t.At(2, 256, first, 68)},
        {"slur to the next system", slur(1), t.At(next + 1, 128, second, 64)},
        {"slide to the next system", slur(8), t.At(next + 1, 128, second, 64)},
    };
    for (const TFigure& f : figures) {
        SCOPED_TRACE(f.Name);
        f.Arm();
        const QImage before = t.Image.copy();
        t.ShowAt(f.Pointer, t.At(1, 0, first, 66));
        EXPECT_FALSE(t.Image == before);
        const QImage shown = t.Image.copy();
        // A repaint keeps the figure.
        t.Paint();
        EXPECT_TRUE(t.Image == shown);
        t.OnImage([&] { t.View.DrawDragFeedback(false); });
        EXPECT_TRUE(t.Image == before);
    }
}

TEST(DragFeedbackQt, TheRulerGuideInvertsThePixelsItCrossesAndGoesWithTheRelease)
{
    TFeedbackPicture t;
    t.Paint();
    t.View.UpdateRuleMarkers();
    const int w = t.View.Rule().Width();
    const int bottom = t.Image.height() - t.View.HorzScrollBar().Height() - 1;
    const int x = t.View.FRuleSystemLeft - t.View.HorzScrollBar().Position();
    const QImage before = t.Image.copy();
    // The pixels of a column below the top ruler that differ from before.
    auto changed = [&](int X) {
        int n = 0;
        for (int y = w + 1; y < bottom; ++y) n += t.Image.pixel(X, y) != before.pixel(X, y);
        return n;
    };
    const int dotted = (bottom - w) / 3; // a dotted line inverts every other pixel
    t.OnImage([&] { t.View.MouseDown(mbLeft, ssLeft, x, 4); });
    ASSERT_EQ(t.View.FRuleDrag, 1);
    EXPECT_GT(changed(x), dotted);
    t.OnImage([&] { t.View.MouseMove(ssLeft, x + 16, 4); });
    EXPECT_EQ(changed(x), 0);
    EXPECT_GT(changed(x + 16), dotted);
    t.OnImage([&] { t.View.MouseUp(mbLeft, 0, x + 16, 4); });
    EXPECT_EQ(changed(x + 16), 0);
}

TEST(DragFeedbackQt, PicturesOfInsertMarkersAndASlurArch)
{
    TFeedbackPicture t;
    t.Paint();
    const TCvLayoutRow& first = t.Row(0, 0);
    // Ledger-line markers at the four quarters of measures 1 and 2, drawn side by side.
    t.View.SetInsertKind(1);
    const int steps[8] = {-6, -1, 0, 4, 11, 12, 13, 17};
    for (int i = 0; i < 8; ++i) t.ShowAt(t.At(1 + i / 4, 128 * (i % 4), first, 60 + steps[i]), t.At(1, 0, first, 66));
    const QRect band = t.RowBand(first, 36, 40);
    t.Save("insert-markers.png", QRect(t.At(1, 0, first, 60).X - 20, band.top(), 260, band.height()), 3);

    // A slur from the first note dragged into the next system, the slur tool
    // pointing at the nearest note.
    t.View.FDragFeedbackShown = false;
    t.View.SetInsertKind(2);
    t.Paint();
    t.View.FDragFeedbackShown = true;
    const TCvLayoutPage& page = t.Page(0);
    const TCvLayoutRow& second = *page.Rows.at(page.Systems[1]->FirstRow);
    t.View.FDragKind = 30;
    t.View.FDragStart = t.At(0, 0, first, 62);
    const TPoint end = t.At(page.Systems[1]->FirstMeasure + 1, 256, second, 66);
    t.ShowAt(end, end);
    const QRect both = t.RowBand(first, 40, 0).united(t.RowBand(second, 0, 30));
    t.Save("slur-arch-two-systems.png", both, 2);
}

} // namespace

} // namespace DragFeedbackQtTestCases
