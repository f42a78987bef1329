/*
 * Checks a panel that scrolls by moving its child widgets and shows a small button on the sides
 * where content lies outside. Directions are numbered 0 left, 1 up, 2 right and 3 down throughout.
 * ScrolledX holds the distance scrolled so far, so a child's x is its starting x minus ScrolledX.
 * Clicks, held buttons and drags all change that distance in steps of Step, and the button repeat
 * runs on a test clock that is advanced by hand.
 */
#include "controls/ECScrollPanel.h"
#include "platform/RecordingCanvas.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace TestInput;

namespace ECScrollPanelTestCases {

namespace {

// A 100 x 100 panel with one child that the test places.
class ScrollPanel : public ::testing::Test {
protected:
    // The window owns the panel and the panel owns the child through Qt parenting, so nothing is
    // deleted here.
    ScrollPanel()
    {
        Window.resize(300, 300);
        Panel = new TECScrollPanel(&Window);
        Child = new QWidget(Panel);
        Child->setGeometry(10, 10, 50, 50);
        Window.show();
    }
    bool Shown(int direction) const
    {
        auto* b = Panel->Button(direction);
        // Asking relative to the panel tells whether the button itself is shown, whatever the
        // state of the windows above it.
        return b && b->isVisibleTo(Panel);
    }
    std::vector<bool> ShownButtons() const { return {Shown(0), Shown(1), Shown(2), Shown(3)}; }

    TTestClock Clock;
    QWidget Window;
    TECScrollPanel* Panel;
    QWidget* Child;
};

TEST_F(ScrollPanel, ButtonsShowWhereContentLiesOutside)
{
    EXPECT_EQ(ShownButtons(), (std::vector<bool>{false, false, false, false}));
    // A child at x 60 and 50 wide ends at 110, past the 100 of the panel. The last case ends at
    // exactly 100, which still counts as inside.
    struct {
        QRect Child;
        std::vector<bool> Shown; // left, up, right, down
    } cases[] = {{{-5, 10, 50, 50}, {true, false, false, false}},
                 {{10, -5, 50, 50}, {false, true, false, false}},
                 {{60, 10, 50, 50}, {false, false, true, false}},
                 {{10, 60, 50, 50}, {false, false, false, true}},
                 {{10, 10, 90, 90}, {false, false, false, false}}};
    for (const auto& c : cases) {
        Child->setGeometry(c.Child);
        EXPECT_EQ(ShownButtons(), c.Shown) << c.Child.x() << "," << c.Child.y();
    }
    // RightBottomSpace counts beyond every child.
    Panel->SetRightBottomSpace(11);
    // The child ends at 100 on both axes; 11 more makes the content end at 111, so right and down
    // appear.
    EXPECT_EQ(ShownButtons(), (std::vector<bool>{false, false, true, true}));
}

TEST_F(ScrollPanel, ButtonsSitInTheCorners)
{
    Child->setGeometry(-10, -10, 200, 200);
    // With a 14 pixel button and an offset of 6, the far position is 100 - 14 - 6 = 80. Right and
    // down share the same corner.
    const QPoint corners[] = {{6, 100 - 14 - 6}, {100 - 14 - 6, 6}, {80, 80}, {80, 80}};
    for (int d = 0; d < 4; ++d) {
        ASSERT_TRUE(Shown(d)) << d;
        EXPECT_EQ(Panel->Button(d)->pos(), corners[d]) << d;
        EXPECT_EQ(Panel->Button(d)->size(), QSize(14, 14));
    }
    Panel->SetButtonOffset(2);
    EXPECT_EQ(Panel->Button(0)->pos(), QPoint(2, 100 - 14 - 2));
}

TEST_F(ScrollPanel, StepsStopAtTheContentsEdges)
{
    Panel->SetStep(10);
    Child->setGeometry(10, 10, 115, 20); // 25 beyond the right edge
    ASSERT_TRUE(Shown(2));
    // The content ends at 125, so 25 pixels take three steps of 10; the last step is not
    // shortened, and the right edge lands at 95.
    for (int click = 1; click <= 3; ++click) {
        Click(Panel->Button(2), 5, 5);
        EXPECT_EQ(Panel->ScrolledX(), 10 * click);
        EXPECT_EQ(Child->x(), 10 - 10 * click);
    }
    EXPECT_FALSE(Shown(2)); // 5 past the end
    EXPECT_TRUE(Shown(0));

    // Back to the left: content never goes right of where it started.
    Click(Panel->Button(0), 5, 5);
    // Three steps left undo the three to the right exactly, and the left button goes once nothing
    // is scrolled.
    Click(Panel->Button(0), 5, 5);
    Click(Panel->Button(0), 5, 5);
    EXPECT_EQ(Panel->ScrolledX(), 0);
    EXPECT_EQ(Child->x(), 10);
    EXPECT_FALSE(Shown(0));
}

TEST_F(ScrollPanel, LeftStepShorterThanStepWhenLessIsScrolled)
{
    Panel->SetStep(2);
    Child->setGeometry(10, 10, 115, 20);
    // Two steps of 2 scroll 4 pixels, less than the step of 10 set next, so the click to the left
    // moves by 4 and not past the start.
    Click(Panel->Button(2), 5, 5);
    Click(Panel->Button(2), 5, 5);
    ASSERT_EQ(Panel->ScrolledX(), 4);
    Panel->SetStep(10);
    Panel->SetStep(0); // refused
    EXPECT_EQ(Panel->Step(), 10);
    Click(Panel->Button(0), 5, 5);
    EXPECT_EQ(Panel->ScrolledX(), 0);
    EXPECT_EQ(Child->x(), 10);
    EXPECT_FALSE(Shown(0));
}

TEST_F(ScrollPanel, HoldingRepeatsEveryTimeOut)
{
    Panel->SetTimeOut(20);
    Child->setGeometry(10, 10, 500, 20);
    auto* right = Panel->Button(2);
    // Released before one interval: one step, at the release.
    Press(right, 5, 5);
    // One millisecond short of the interval, so the repeat has not yet fired and the release makes
    // the step.
    Clock.Advance(19);
    EXPECT_EQ(Panel->ScrolledX(), 0);
    Release(right, 5, 5);
    EXPECT_EQ(Panel->ScrolledX(), 1);
    // Held for five intervals: five steps, none at the release.
    Press(right, 5, 5);
    EXPECT_TRUE(right->Pressed());
    Clock.Advance(100);
    // 100 ms at 20 ms each give five steps on top of the first one: 1 + 5 = 6.
    EXPECT_EQ(Panel->ScrolledX(), 6);
    Release(right, 5, 5);
    EXPECT_EQ(Panel->ScrolledX(), 6);
    Clock.Advance(100); // the timer went with the release
    EXPECT_EQ(Panel->ScrolledX(), 6);
}

TEST_F(ScrollPanel, DraggingMovesTheContentInWholeSteps)
{
    Panel->SetStep(10);
    Child->setGeometry(10, 10, 115, 20);
    Press(Panel, 80, 80);
    Move(Panel, 40, 80, Qt::LeftButton);
    Release(Panel, 40, 80);
    // The drag covers 40 pixels but stops at 30: by then the content's right edge is at 95 and
    // nothing more lies to the right.
    EXPECT_EQ(Panel->ScrolledX(), 30);
    EXPECT_EQ(Child->x(), -20);

    // Dragging ignores HorzScroll; no side buttons show without it.
    Panel->SetHorzScroll(false);
    EXPECT_FALSE(Shown(0));
    EXPECT_FALSE(Shown(2));
    Press(Panel, 40, 80);
    Move(Panel, 60, 80, Qt::LeftButton);
    Release(Panel, 60, 80);
    // Dragging 20 pixels back takes two steps off the 30.
    EXPECT_EQ(Panel->ScrolledX(), 10);
    EXPECT_FALSE(Shown(0));
}

TEST_F(ScrollPanel, AddingAChildLaysTheButtonsOut)
{
    auto* wide = new QWidget;
    wide->setGeometry(0, 0, 300, 10);
    // Parenting alone must lay the buttons out again, though this child is never shown itself.
    wide->setParent(Panel);
    EXPECT_TRUE(Shown(2));
    delete wide;
    EXPECT_FALSE(Shown(2));
}

TEST_F(ScrollPanel, BordersAndWallpaper)
{
    TRecordingCanvas canvas;
    Panel->Paint(canvas);
    // Raised outer bevel: highlight top-left, shadow bottom-right.
    auto lines = canvas.Find("Polyline");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->Pen.Color, clBtnHighlight);
    EXPECT_EQ(lines[0]->Points, (std::vector<TPoint>{{0, 99}, {0, 0}, {99, 0}}));
    EXPECT_EQ(lines[1]->Pen.Color, clBtnShadow);
    // The fill starts one pixel in, leaving the bevel's lines untouched.
    EXPECT_EQ(canvas.Find("FillRect").at(0)->Args, (std::vector<int>{1, 1, 99, 99}));

    Panel->SetBlackBorder(true);
    Panel->SetBorderColor(clRed);
    canvas.Clear();
    Panel->Paint(canvas);
    EXPECT_TRUE(canvas.Find("Polyline").empty());
    auto frame = canvas.Find("Rectangle");
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0]->Pen.Color, clRed);
    // A clear brush draws just the outline, so the rectangle does not cover the panel's fill.
    EXPECT_EQ(frame[0]->Brush.Style, bsClear);

    QImage tile(30, 40, QImage::Format_RGB32);
    tile.fill(Qt::green);
    Panel->WallPaper().SetImage(tile);
    canvas.Clear();
    int painted = 0;
    Panel->OnPaint = [&](TObject*) {
        // During OnPaint the panel's Canvas is the one passed to Paint, so a handler draws to the
        // same target.
        EXPECT_EQ(Panel->Canvas(), &canvas);
        ++painted;
    };
    Panel->Paint(canvas);
    // Tiles cover the 100 x 100 panel with partial ones at the edges: four across and three down.
    EXPECT_EQ(canvas.Find("StretchDraw").size(), 4u * 3u); // x 0..90 by 30, y 0..80 by 40
    EXPECT_EQ(painted, 1);
}

} // namespace

} // namespace ECScrollPanelTestCases
