/*
 * Checks a container that scrolls the child widgets on its viewport through two bar objects, each
 * paired with a Qt scroll bar. With AutoScroll on, the ranges are computed from the children's far
 * edges plus a margin, and what exceeds the client area becomes the scroll range. A position is
 * clamped to that range, moves the children the opposite way and is copied to the Qt bar. Input
 * enters either through the Qt bar's slider actions or through ScrollAction, and smooth scrolling
 * spreads a step over timer ticks that need the event loop.
 */
#include "controls/ECScrollWinControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>

#include <gtest/gtest.h>

#include <memory>

namespace ECScrollWinControlTestCases {

namespace {

// A borderless 200 x 100 container.
struct TContainer {
    std::unique_ptr<TECScrollWinControl> Control = std::make_unique<TECScrollWinControl>();
    int Thickness = 0;

    TContainer()
    {
        // Without a border the client area is the full 200 x 100, which the expected numbers in
        // the tests rely on.
        Control->SetBorderStyle(bsNone);
        Control->resize(200, 100);
        Control->show();
        // The thickness depends on the platform's style, so it is measured here and not written as
        // a number.
        Thickness = Control->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Control->verticalScrollBar());
    }
    QWidget* Child(int x, int y, int w, int h)
    {
        // Children belong on the viewport, which also owns them; the returned pointer is good only
        // as long as the container lives.
        auto* child = new QWidget(Control->viewport());
        child->setGeometry(x, y, w, h);
        child->show();
        return child;
    }
};

} // namespace

TEST(ECScrollWinControl, ANewControl)
{
    TECScrollWinControl control;
    EXPECT_EQ(control.size(), QSize(185, 41));
    EXPECT_EQ(control.BorderStyle(), bsSingle);
    EXPECT_TRUE(control.AutoScroll());
    EXPECT_EQ(control.HorzScrollBar().Increment(), 8);
    // The page starts at ten times the line increment.
    EXPECT_EQ(control.HorzScrollBar().PageIncrement(), 80);
    EXPECT_EQ(control.VertScrollBar().Color(), clBtnHighlight);
    EXPECT_TRUE(control.VertScrollBar().ParentColor());
}

TEST(ECScrollWinControl, RangesComeFromTheChildrenAndTheOtherBar)
{
    struct {
        QRect Child;
        int Margin;
        int HorzRange, VertRange;
        bool HorzShown, VertShown;
        // In the third case the child ends at 20 + 300 and the margin adds 5, so the range is 325,
        // of which 325 - 100 = 225 can be scrolled.
        int HorzMax, VertMax; // computed ranges; -1: the other bar's thickness decides
    } cases[] = {
        {{0, 0, 150, 80}, 0, 150, 80, false, false, 0, 0},
        {{0, 0, 150, 300}, 0, 150, 300, false, true, 0, 200},
        {{10, 20, 150, 300}, 5, 165, 325, false, true, 0, 225},
        {{0, 0, 250, 60}, 0, 250, 60, true, false, 50, 0},
    };
    for (const auto& c : cases) {
        TContainer box;
        box.Control->HorzScrollBar().SetMargin(c.Margin);
        box.Control->VertScrollBar().SetMargin(c.Margin);
        box.Child(c.Child.x(), c.Child.y(), c.Child.width(), c.Child.height());
        EXPECT_EQ(box.Control->HorzScrollBar().Range(), c.HorzRange);
        EXPECT_EQ(box.Control->VertScrollBar().Range(), c.VertRange);
        EXPECT_EQ(box.Control->HorzScrollBar().IsScrollBarVisible(), c.HorzShown);
        EXPECT_EQ(box.Control->VertScrollBar().IsScrollBarVisible(), c.VertShown);
        EXPECT_EQ(box.Control->HorzScrollBar().ScrollRange(), c.HorzMax);
        EXPECT_EQ(box.Control->VertScrollBar().ScrollRange(), c.VertMax);
    }
    // Both needed: each bar leaves room for the other.
    TContainer box;
    box.Child(0, 0, 250, 300);
    // The vertical bar narrows the client width and the horizontal one its height, so each scroll
    // range grows by the thickness of the other bar.
    EXPECT_EQ(box.Control->HorzScrollBar().ScrollRange(), 250 - (200 - box.Thickness));
    EXPECT_EQ(box.Control->VertScrollBar().ScrollRange(), 300 - (100 - box.Thickness));
    EXPECT_EQ(box.Control->verticalScrollBar()->maximum(), 300 - (100 - box.Thickness));
    EXPECT_TRUE(box.Control->verticalScrollBar()->isVisibleTo(box.Control.get()));
}

TEST(ECScrollWinControl, SettingARangeTurnsAutoScrollOff)
{
    TContainer box;
    QWidget* child = box.Child(0, 0, 100, 50);
    // A range set by hand has to switch AutoScroll off, or the next change to a child would
    // overwrite it. The horizontal range keeps its last computed 100.
    box.Control->VertScrollBar().SetRange(400);
    EXPECT_FALSE(box.Control->AutoScroll());
    child->resize(100, 900);
    EXPECT_EQ(box.Control->VertScrollBar().Range(), 400);
    EXPECT_EQ(box.Control->HorzScrollBar().Range(), 100);
    // Negative ranges become 0.
    box.Control->VertScrollBar().SetRange(-5);
    EXPECT_EQ(box.Control->VertScrollBar().Range(), 0);
    // Turning AutoScroll on again computes the ranges afresh from the child, now 900 high.
    box.Control->SetAutoScroll(true);
    EXPECT_EQ(box.Control->VertScrollBar().Range(), 900);
    // Turning it off directly clears both ranges, unlike SetRange, which kept the horizontal one.
    box.Control->SetAutoScroll(false);
    EXPECT_EQ(box.Control->VertScrollBar().Range(), 0);
    EXPECT_EQ(box.Control->HorzScrollBar().Range(), 0);
}

TEST(ECScrollWinControl, PositionStaysInRangeAndMovesTheChildren)
{
    TContainer box;
    QWidget* child = box.Child(0, 10, 100, 300); // vertical range 310, largest position 210
    TItemScrollBar& v = box.Control->VertScrollBar();
    struct {
        // Values beyond the ends are clamped, not refused: 500 becomes 210 and -20 becomes 0. The
        // child's y is then 10 minus the position.
        int Set, Expected;
    } cases[] = {{50, 50}, {500, 210}, {-20, 0}, {210, 210}};
    for (const auto& c : cases) {
        v.SetPosition(c.Set);
        EXPECT_EQ(v.Position(), c.Expected);
        EXPECT_EQ(child->y(), 10 - c.Expected);
        EXPECT_EQ(box.Control->verticalScrollBar()->value(), c.Expected);
    }
    // The range counts the content, not where it lies now.
    EXPECT_EQ(v.Range(), 310);
}

TEST(ECScrollWinControl, LinePageAndEndSteps)
{
    TContainer box;
    box.Child(0, 0, 100, 1000);
    TItemScrollBar& v = box.Control->VertScrollBar();
    EXPECT_EQ(v.PageIncrement(), 90); // 9/10 of the client height
    // A line is 8 and a page step here moves by the full client height of 100, not by the
    // PageIncrement of 90: 8 goes to 108 and 900 back to 800. The largest position is 1000 - 100 =
    // 900, where a further page has no effect.
    struct {
        int Action, Expected;
    } steps[] = {
        {QAbstractSlider::SliderSingleStepAdd, 8},   {QAbstractSlider::SliderPageStepAdd, 108},
        {QAbstractSlider::SliderSingleStepSub, 100}, {QAbstractSlider::SliderToMaximum, 900},
        {QAbstractSlider::SliderPageStepAdd, 900},   {QAbstractSlider::SliderPageStepSub, 800},
        {QAbstractSlider::SliderToMinimum, 0},       {QAbstractSlider::SliderSingleStepSub, 0},
    };
    for (const auto& s : steps) {
        box.Control->verticalScrollBar()->triggerAction(static_cast<QAbstractSlider::SliderAction>(s.Action));
        EXPECT_EQ(v.Position(), s.Expected) << s.Action;
        EXPECT_EQ(box.Control->verticalScrollBar()->value(), s.Expected) << s.Action;
    }
}

TEST(ECScrollWinControl, TheThumbMovesTheContentOnReleaseOrWhileTracking)
{
    TContainer box;
    box.Child(0, 0, 100, 1000);
    TItemScrollBar& v = box.Control->VertScrollBar();
    QScrollBar* bar = box.Control->verticalScrollBar();
    // Holding the slider down stands in for a drag. Without tracking, the content stays at 0 until
    // the slider is let go.
    bar->setSliderDown(true);
    bar->setSliderPosition(300);
    EXPECT_EQ(v.Position(), 0);
    bar->setSliderDown(false); // released
    EXPECT_EQ(v.Position(), 300);

    // With tracking on, the content follows while the slider is still held.
    v.SetTracking(true);
    bar->setSliderDown(true);
    bar->setSliderPosition(450);
    EXPECT_EQ(v.Position(), 450);
    bar->setSliderDown(false);
}

TEST(ECScrollWinControl, HiddenBarsNeverShowNorScroll)
{
    TContainer box;
    box.Control->HorzScrollBar().SetVisible(false);
    box.Control->VertScrollBar().SetVisible(false);
    box.Child(0, 0, 900, 900);
    EXPECT_FALSE(box.Control->HorzScrollBar().IsScrollBarVisible());
    EXPECT_FALSE(box.Control->VertScrollBar().IsScrollBarVisible());
    // An invisible bar blocks its axis altogether: neither scroll actions nor a direct SetPosition
    // moves the content, though the child is far larger than the viewport.
    box.Control->ScrollAction(sbVertical, QAbstractSlider::SliderPageStepAdd);
    box.Control->ScrollAction(sbHorizontal, QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(box.Control->VertScrollBar().Position(), 0);
    EXPECT_EQ(box.Control->HorzScrollBar().Position(), 0);
    box.Control->VertScrollBar().SetPosition(100);
    EXPECT_EQ(box.Control->VertScrollBar().Position(), 0);
}

TEST(ECScrollWinControl, SmoothStepsAreAnimatedWithoutBlocking)
{
    TContainer box;
    box.Child(0, 0, 100, 1000);
    TItemScrollBar& v = box.Control->VertScrollBar();
    v.SetSmooth(true);
    box.Control->UpdateScrollBars();
    // Smooth mode derives the line step from the client height: 9/10 of 100 is 90, and a tenth of
    // that is 9. At a height of 200 the same sum gives 18.
    EXPECT_EQ(v.Increment(), 9); // a tenth of 9/10 of 100
    box.Control->resize(200, 200);
    EXPECT_EQ(v.Increment(), 18);

    // A page of 180: twelve steps of 15; the first at once, the others on the timer.
    box.Control->ScrollAction(sbVertical, QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(v.Position(), 15);
    EXPECT_TRUE(box.Control->SmoothScrolling());
    QElapsedTimer wait;
    wait.start();
    // The remaining steps arrive on timer events, so the loop has to process them. The 30 second
    // limit turns a stuck animation into a failed test and not an endless wait.
    while (box.Control->SmoothScrolling() && wait.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(v.Position(), 180);

    // A line of 18: four steps of 4 and the remaining 2; a new step finishes the one under way.
    box.Control->ScrollAction(sbVertical, QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(v.Position(), 184);
    box.Control->ScrollAction(sbVertical, QAbstractSlider::SliderSingleStepSub);
    // The opposite step first jumps from 184 to 198, the end of the step under way, then takes its
    // own first 4 back. It ends at 198 - 18 = 180, so no distance is lost.
    EXPECT_EQ(v.Position(), 198 - 4);
    while (box.Control->SmoothScrolling() && wait.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(v.Position(), 180);
}

TEST(ECScrollWinControl, FlatBarSettings)
{
    TContainer box;
    TItemScrollBar& h = box.Control->HorzScrollBar();
    const int metric = box.Thickness;
    // A size of 0 stands for the style's own bar thickness, for the bar and its buttons alike.
    h.SetSize(0);
    h.SetButtonSize(0);
    EXPECT_EQ(h.Size(), metric);
    EXPECT_EQ(h.ButtonSize(), metric);
    // Choosing a colour drops ParentColor; setting ParentColor again discards the colour and
    // brings the default back.
    h.SetColor(clRed);
    EXPECT_FALSE(h.ParentColor());
    h.SetParentColor(true);
    EXPECT_EQ(h.Color(), clBtnHighlight);
    EXPECT_TRUE(h.ParentColor());
    // An increment below 1 would leave line steps without effect, so 0 becomes 1.
    h.SetIncrement(0);
    EXPECT_EQ(h.Increment(), 1);

    h.SetStyle(ssHotTrack);
    h.SetSize(12);
    box.Child(0, 0, 500, 50);
    // The bar's size reaches the Qt bar through its style sheet.
    EXPECT_TRUE(box.Control->horizontalScrollBar()->styleSheet().contains("height: 12px"));
    EXPECT_EQ(box.Control->VertScrollBar().ScrollRange(), 0);
    EXPECT_EQ(box.Control->HorzScrollBar().ScrollRange(), 300);

    // Assign copies the visibility, range, position and increment.
    TContainer other;
    other.Control->HorzScrollBar().SetIncrement(3);
    other.Control->HorzScrollBar().SetRange(700);
    // The range is set before the position, since positions are clamped to it; 40 fits within 700
    // - 200 = 500.
    other.Control->HorzScrollBar().SetPosition(40);
    box.Control->SetHorzScrollBar(other.Control->HorzScrollBar());
    EXPECT_EQ(h.Range(), 700);
    EXPECT_EQ(h.Position(), 40);
    EXPECT_EQ(h.Increment(), 3);
    // The copied range counts as one set by hand, so AutoScroll goes off in the target as well and
    // the child no longer decides it.
    EXPECT_FALSE(box.Control->AutoScroll());
}

} // namespace ECScrollWinControlTestCases
