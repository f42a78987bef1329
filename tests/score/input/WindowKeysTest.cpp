// The view's keyboard and wheel handlers on a laid-out score: which keys
// reach OnKeyDown, typed characters, and what a wheel turn does.

#include "InputFixture.h"
#include "score/model/Part.h"
#include "score/model/Score.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace WindowKeysTestCases {

namespace {

// Three measures, each filled by a rest of 512 ticks, give the cursor room to move and the measure
// commands something to count. The handler records the keys that the view passes on, so an empty
// list means the view kept them all.
struct TKeysScore : TViewedLayout {
    std::vector<uint16_t> KeyDowns;
    TKeysScore()
    {
        for (int m = 0; m < 3; ++m) Rest(m, 0, 512);
        Lay();
        View.OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) { KeyDowns.push_back(Key); };
    }
};

TEST(WindowKeys, OnlyKeysWithoutARowReachOnKeyDown)
{
    // Letters with a command under Ctrl, such as C or Z, are kept from the handler even when
    // pressed plain. The unchanged measure count shows that plain Insert and Return add no measure
    // either.
    struct {
        uint16_t Key;
        TShiftState Shift;
        bool Fires;
    } const cases[] = {
        {'A', 0, true},  {'A', ssCtrl, true}, {VKey::F1, 0, true}, {VKey::Escape, 0, false}, {'C', 0, false},
        {'V', 0, false}, {'X', 0, false},     {'Z', 0, false},     {VKey::Insert, 0, false}, {VKey::Return, 0, false},
    };
    for (const auto& c : cases) {
        TKeysScore t;
        const int measures = t.Part()->MeasureCount();
        // KeyDown takes the key by reference, so it needs a variable of its own rather than the
        // constant table entry.
        uint16_t key = c.Key;
        t.View.KeyDown(key, c.Shift);
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(t.KeyDowns.size(), c.Fires ? 1u : 0u);
        EXPECT_EQ(t.Part()->MeasureCount(), measures);
    }
}

TEST(WindowKeys, WithoutAScoreAKeyOnlyKeepsTheCursorVisible)
{
    TCvWindow view;
    int fired = 0;
    view.OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++fired; };
    // Zero is the mark to look for afterwards: a value other than zero shows that the key press
    // renewed the blink time. The letter A would reach the handler if there were a score, so the
    // count of 0 also covers that path.
    view.FCursorBlinkTick = 0;
    for (uint16_t key : {uint16_t('A'), VKey::Left, VKey::Escape}) {
        view.KeyDown(key, 0);
    }
    EXPECT_EQ(fired, 0);
    EXPECT_NE(view.FCursorBlinkTick, 0u);
}

TEST(WindowKeys, KeysDriveTheCursorAndTheScoreCommands)
{
    TKeysScore t;
    uint16_t key = VKey::Right;
    t.View.KeyDown(key, 0);
    // Measure and time are joined into one position, so the check also holds if the cursor steps
    // into the next measure: measure 1 at time 0 gives 512.
    EXPECT_GT(t.View.FCursorTime + 512 * t.View.FCursorMeasure, 0);
    const int measures = t.Part()->MeasureCount();
    key = VKey::Return;
    // Ctrl+Return adds a measure, Ctrl+Z takes it back and Ctrl+Shift+Z restores it, so the count
    // runs n + 1, n, n + 1. The steps build on each other and must stay in this order.
    t.View.KeyDown(key, ssCtrl);
    EXPECT_EQ(t.Part()->MeasureCount(), measures + 1);
    key = 'Z';
    t.View.KeyDown(key, ssCtrl);
    EXPECT_EQ(t.Part()->MeasureCount(), measures);
    key = 'Z';
    t.View.KeyDown(key, ssCtrl | ssShift);
    EXPECT_EQ(t.Part()->MeasureCount(), measures + 1);
    const int step = t.View.FCursorStep;
    key = VKey::Up;
    t.View.KeyDown(key, ssCtrl | ssAlt);
    EXPECT_EQ(t.View.FCursorStep, step + 1);
    EXPECT_TRUE(t.KeyDowns.empty());
}

TEST(WindowKeys, TypedCharactersPassOnKeyPress)
{
    TKeysScore t;
    std::vector<uint16_t> pressed;
    t.View.OnKeyPress = [&](TObject*, uint16_t& Key) { pressed.push_back(Key); };
    // The last two values are the surrogate halves of one character beyond 16 bits. They arrive as
    // separate calls, and each half is passed on unchanged without waiting for the other.
    for (uint16_t c : {uint16_t('c'), uint16_t(0x00E9), uint16_t(0xD834), uint16_t(0xDD1E)}) t.View.WMChar(c, false);
    EXPECT_EQ(pressed, (std::vector<uint16_t>{'c', 0x00E9, 0xD834, 0xDD1E}));
}

TEST(WindowWheel, ATurnZoomsStepsTheFretAndPitchOrScrolls)
{
    struct {
        TCvWindowStyle Style;
        TShiftState Shift;
        int Delta;
        // Expected state after the turn. StepChange is relative to the step before it, the others
        // are absolute. A plain notch of 120 scrolls 60 pixels, so 200 becomes 140 or 260; a delta
        // of -3 would be 1.5 pixels and moves just 1, to 201.
        int Zoom, Fret, StepChange, Scroll;
        bool Handled;
    } const cases[] = {
        // Zoom 100, fret 0, vertical position 200 before each turn; a zoom
        // keeps the positions proportional (-1: not compared).
        {wsNormal, ssCtrl, 120, 125, 0, 0, -1, true},
        {wsNormal, ssCtrl, -120, 75, 0, 0, -1, true},
        {wsNormal, ssCtrl | ssShift, 120, 125, 0, 0, -1, true},
        {wsNormal, ssCtrl | ssAlt, -120, 75, 0, 0, -1, true},
        {wsNormal, ssAlt, 120, 100, 1, 0, 200, true},
        {wsNormal, ssAlt, -120, 100, -1, 0, 200, true}, // -1: the highest fret
        {wsNormal, ssShift, 120, 100, 0, 1, 200, true},
        {wsNormal, ssShift, -120, 100, 0, -1, 200, true},
        {wsNormal, 0, 120, 100, 0, 0, 140, true},
        {wsNormal, 0, -120, 100, 0, 0, 260, true},
        {wsNormal, 0, -3, 100, 0, 0, 201, true},
        {wsNormal, ssLeft, 120, 100, 0, 0, 200, false},
        {wsPreview, ssCtrl, 120, 100, 0, 0, 200, true},
    };
    for (const auto& c : cases) {
        TKeysScore t;
        int position = 200;
        t.View.ScrollBarScroll(t.View.VertScrollBar(), scPosition, position);
        // Stops the case if the view is too short to scroll to 200, since the expected positions
        // would then mean nothing.
        ASSERT_EQ(t.View.VertScrollBar().Position(), 200);
        t.View.FStyle = c.Style;
        const int step = t.View.FCursorStep;
        // Stepping down from fret 0 wraps round to this one.
        const int highest = t.Score.GetMaxFretCount() - 1;
        SCOPED_TRACE(testing::Message() << "shift " << int(c.Shift) << " delta " << c.Delta);
        EXPECT_EQ(t.View.DoMouseWheel(c.Shift, c.Delta, {10, 10}), c.Handled);
        EXPECT_EQ(t.View.Zoom(), c.Zoom);
        EXPECT_EQ(t.View.FCursorFret, c.Fret < 0 ? highest : c.Fret);
        EXPECT_EQ(t.View.FCursorStep, step + c.StepChange);
        if (c.Scroll >= 0) EXPECT_EQ(t.View.VertScrollBar().Position(), c.Scroll);
    }
}

// A plain turn is handled only when the view moves: at either end of the
// view it is left to whatever holds the view (a page scrolls on).
TEST(WindowWheel, APlainTurnAtTheViewsEndIsLeftToTheHolder)
{
    TKeysScore t;
    TScrollBar& bar = t.View.VertScrollBar();
    // The furthest position the bar can take, where the last page of the range is in view.
    const int end = bar.Max() - bar.PageSize();
    ASSERT_GT(end, 100);
    int top = 0;
    t.View.ScrollBarScroll(bar, scPosition, top);
    EXPECT_FALSE(t.View.DoMouseWheel(0, 120, {10, 10}));
    EXPECT_FALSE(t.View.WheelTurn(0, 120, {10, 10}));
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_TRUE(t.View.DoMouseWheel(0, -120, {10, 10}));
    int last = end;
    t.View.ScrollBarScroll(bar, scPosition, last);
    EXPECT_FALSE(t.View.DoMouseWheel(0, -120, {10, 10}));
    EXPECT_FALSE(t.View.WheelTurn(0, -120, {10, 10}));
    EXPECT_EQ(bar.Position(), end);
    // A turn that reaches the end on its way is handled.
    int near = end - 10;
    t.View.ScrollBarScroll(bar, scPosition, near);
    EXPECT_TRUE(t.View.DoMouseWheel(0, -120, {10, 10}));
    EXPECT_EQ(bar.Position(), end);
}

TEST(WindowWheel, ZoomStaysInsideItsRange)
{
    TKeysScore t;
    // Starting right on each limit, one more notch outward must leave the zoom where it is.
    t.View.SetZoom(TCvWindow::MaxZoom);
    t.View.DoMouseWheel(ssCtrl, 120, {});
    EXPECT_EQ(t.View.Zoom(), TCvWindow::MaxZoom);
    t.View.SetZoom(TCvWindow::MinZoom);
    t.View.DoMouseWheel(ssCtrl, -120, {});
    EXPECT_EQ(t.View.Zoom(), TCvWindow::MinZoom);
}

TEST(WindowWheel, OnMouseWheelCanTakeTheTurn)
{
    TKeysScore t;
    // A handler that claims the turn keeps the view from acting on it: the call reports it as
    // handled and the zoom stays at 100.
    t.View.OnMouseWheel = [](TObject*, TShiftState, int, TPoint, bool& Handled) { Handled = true; };
    EXPECT_TRUE(t.View.DoMouseWheel(ssCtrl, 120, {}));
    EXPECT_EQ(t.View.Zoom(), 100);
}

TEST(WindowWheel, SmallTurnsStepOnlyOncePerWholeNotch)
{
    // A touchpad's turns of 40: the zoom steps on every third.
    TKeysScore t;
    // The turns add up to 40, 80 and 120, so the third completes a notch and zooms by 25; the
    // sixth does so again. Turns in between change nothing but are still reported as handled.
    const int zooms[] = {100, 100, 125, 125, 125, 150};
    for (int z : zooms) {
        EXPECT_TRUE(t.View.WheelTurn(ssCtrl, 40, {}));
        EXPECT_EQ(t.View.Zoom(), z);
    }
    // Turned back: the forward rest does not count against the turn.
    EXPECT_TRUE(t.View.WheelTurn(ssCtrl, -100, {}));
    EXPECT_EQ(t.View.Zoom(), 150);
    // Together with the -100 before it this makes -240, two whole notches back: 150, 125, 100.
    t.View.WheelTurn(ssCtrl, -140, {});
    EXPECT_EQ(t.View.Zoom(), 100);
    // Plain turns scroll by their own amount at once.
    int position = 200;
    t.View.ScrollBarScroll(t.View.VertScrollBar(), scPosition, position);
    // Half of the 40 is scrolled at once, from 200 to 180, without waiting for a whole notch.
    EXPECT_TRUE(t.View.WheelTurn(0, 40, {}));
    EXPECT_EQ(t.View.VertScrollBar().Position(), 180);
    EXPECT_FALSE(t.View.WheelTurn(ssLeft, 120, {}));
    EXPECT_EQ(t.View.VertScrollBar().Position(), 180);
}

} // namespace

} // namespace WindowKeysTestCases
