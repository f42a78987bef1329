// The velocity strip: stepping, aligning, Alt+click and dragging the bars'
// tops, each an undo step reported once with the strip as sender.

#include "score/ui/VelocityEditor.h"
#include "LaneFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace VelocityEditorTestCases {

namespace {

using TVelocityScore = TLaneScore<TCvVelocityEditor>;

std::vector<int> Values(const TVelocityScore& t)
{
    std::vector<int> values;
    for (int i = 0; i < t.Strip.BarCount(); ++i) values.push_back(t.Strip.Value(i));
    return values;
}

// The client y of a velocity in the strip (no vertical scrolling).
int YOf(const TVelocityScore& t, int Velocity) { return 147 - 10 - Velocity; }

TEST(VelocityEditor, StepsStopAtTheLimitsAndReportOnce)
{
    TVelocityScore t;
    t.Click(2);
    t.Click(3, ssCtrl);
    t.Click(4, ssCtrl);
    EXPECT_EQ(t.Selected(), (std::vector<int>{2, 3, 4}));
    t.Key(VKey::Add);
    EXPECT_EQ(Values(t), (std::vector<int>{40, 50, 51, 61, 71, 80, 90, 100, 110}));
    EXPECT_EQ(t.Changes, 1);
    EXPECT_EQ(t.ChangesUnderGuard, 1); // the refresh from OnChanged was skipped
    EXPECT_EQ(t.ChangesSyncGuarded, 1);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    t.Key(VKey::Down, ssAlt);
    t.Key(VKey::Subtract);
    EXPECT_EQ(Values(t), (std::vector<int>{40, 50, 49, 59, 69, 80, 90, 100, 110}));
    EXPECT_EQ(t.Changes, 3);
    // At 127 and at 0 nothing changes and nothing is reported.
    struct TCase {
        int Start;
        uint16_t Key;
        TShiftState Shift;
    };
    for (const TCase c : {TCase{127, VKey::Up, ssAlt}, TCase{127, VKey::Add, 0}, TCase{0, VKey::Subtract, 0}}) {
        t.Click(0);
        t.Notes[0]->PutU8(NoteBlock::Velocity, static_cast<uint8_t>(c.Start));
        const int changes = t.Changes;
        const int steps = t.Score.GetUndoCount();
        t.Key(c.Key, c.Shift);
        EXPECT_EQ(t.Notes[0]->GetU8(NoteBlock::Velocity), c.Start);
        EXPECT_EQ(t.Changes, changes);
        EXPECT_EQ(t.Score.GetUndoCount(), steps);
    }
}

TEST(VelocityEditor, TheFocusedBarCountsAsSelected)
{
    TVelocityScore t;
    t.Cursor(1, 256); // F4 focused by the refresh; the view's empty selection took its flag
    ASSERT_EQ(t.Strip.FocusedBar(), 7);
    EXPECT_EQ(t.Selected(), std::vector<int>{});
    t.Key(VKey::Add);
    EXPECT_EQ(Values(t)[7], 101);
}

TEST(VelocityEditor, UndoTakesAStepBackAndTheStripFollows)
{
    TVelocityScore t;
    t.Click(6);
    t.Key(VKey::Up, ssAlt);
    t.Key(VKey::Up, ssAlt);
    EXPECT_EQ(t.Notes[5]->GetU8(NoteBlock::Velocity), 92);
    t.Score.Undo(1);
    // The undo recalculated the score and the strip was refreshed.
    EXPECT_EQ(Values(t)[6], 91);
    t.Score.Undo(1);
    EXPECT_EQ(Values(t)[6], 90);
    t.Score.Redo(1);
    EXPECT_EQ(Values(t)[6], 91);
}

TEST(VelocityEditor, AlignSetsTheBarsBetweenOnAStraightLine)
{
    TVelocityScore t;
    // From C4 (40, measure 0 at 0) to G4 (110, measure 3 at 128) across three
    // whole measures: every bar between, selected or not, by its own time.
    t.Click(0);
    t.Click(8, ssCtrl);
    t.Strip.AlignVelocity();
    // Span 3 * 512 + 128 = 1664: the effect at 32 gives 41, the chord at 128
    // 45, A4 at 256 50, the grace note and C5 at 512 61, F4 at 768 72.
    EXPECT_EQ(Values(t), (std::vector<int>{40, 41, 45, 45, 50, 61, 61, 72, 110}));
    EXPECT_EQ(t.Changes, 1);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    // Two neighbouring bars: nothing between, nothing reported.
    t.Click(2);
    t.Click(3, ssCtrl);
    t.Strip.AlignVelocity();
    EXPECT_EQ(t.Changes, 1);
    // First and last at one time (the effect moved under the chord): span 1,
    // and the bar between takes the first bar's value.
    t.Effect->PutI16(EffectBlock::Position, 128);
    t.Effect->PutU8(EffectBlock::Velocity, 30);
    t.Click(1);
    t.Click(3, ssCtrl);
    t.Strip.AlignVelocity();
    EXPECT_EQ(t.Notes[1]->GetU8(NoteBlock::Velocity), 30);
}

TEST(VelocityEditor, AltClickSetsTheVelocityAtThePressHeight)
{
    struct TCase {
        int Y, Velocity;
    };
    TVelocityScore t;
    const TCase cases[] = {{YOf(t, 127) - 5, 127}, {YOf(t, 1), 1}, {YOf(t, 64), 64}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Y);
        const TPoint p = t.Middle(7);
        t.Strip.MouseDown(mbLeft, ssAlt, p.X, c.Y);
        t.Strip.MouseUp(mbLeft, ssAlt, p.X, c.Y);
        EXPECT_EQ(t.Notes[6]->GetU8(NoteBlock::Velocity), c.Velocity);
        EXPECT_EQ(t.Strip.Bar(7).BarRect.Top, YOf(t, c.Velocity));
    }
    EXPECT_EQ(t.Changes, 3);
    EXPECT_EQ(t.Score.GetUndoCount(), 3);
    // The effect bar edits the effect item, not its note.
    const TPoint p = t.Middle(1);
    t.Strip.MouseDown(mbLeft, ssAlt, p.X, YOf(t, 20));
    EXPECT_EQ(t.Effect->GetU8(EffectBlock::Velocity), 20);
    EXPECT_EQ(t.Notes[0]->GetU8(NoteBlock::Velocity), 40);
}

TEST(VelocityEditor, DraggingTheTopStopsAt127AndAt0)
{
    struct TCase {
        int To, Velocity;
    };
    TVelocityScore t;
    TBitmap window(700, 164);
    std::unique_ptr<TCanvas> canvas = CreateBitmapCanvas(window);
    ASSERT_TRUE(canvas);
    t.LaneHost.WindowCanvas = canvas.get();
    // Pressed a pixel above the top: the top follows the pointer, one pixel above it.
    for (const TCase c : {TCase{-80, 127}, TCase{YOf(t, 0) + 30, 0}, TCase{YOf(t, 77) - 1, 77}}) {
        SCOPED_TRACE(c.To);
        const TPoint p = t.Middle(4);
        const int top = t.Strip.ContentToClient(t.Strip.Bar(4).BarRect).Top;
        t.Strip.MouseMove(0, p.X, top - 1);
        EXPECT_EQ(t.LaneHost.PointerShape, crSizeNS);
        t.Strip.MouseDown(mbLeft, 0, p.X, top - 1);
        ASSERT_TRUE(t.Strip.Dragging());
        t.Strip.MouseMove(ssLeft, p.X, c.To);
        t.Strip.MouseUp(mbLeft, 0, p.X, c.To);
        EXPECT_FALSE(t.Strip.Dragging());
        EXPECT_EQ(t.Notes[3]->GetU8(NoteBlock::Velocity), c.Velocity);
    }
    // The XOR frame was drawn and taken away again: the window is as it was.
    for (uint32_t pixel : window.Pixels) ASSERT_EQ(pixel, 0xFFFFFFu);
    EXPECT_EQ(t.Score.GetUndoCount(), 3);
    // A press lower in the bar selects without dragging.
    t.Strip.MouseDown(mbLeft, 0, t.Middle(4).X, YOf(t, 0) - 1);
    EXPECT_FALSE(t.Strip.Dragging());
    t.Strip.MouseMove(0, t.Middle(4).X, YOf(t, 0) - 1);
    EXPECT_EQ(t.LaneHost.PointerShape, crDefault);
}

} // namespace

} // namespace VelocityEditorTestCases
